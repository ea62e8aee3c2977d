/** Loads the whole page again, as after the open server was deleted. */
export function reloadPage(): void {
  window.location.reload();
}
