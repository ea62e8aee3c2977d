/** The message menu opens upwards when less than this much window remains below the pointer. */
export const MENU_ROOM_PX = 250;
/** The same for the reaction picker. */
export const PICKER_ROOM_PX = 360;

export function opensUpwards(pointerY: number, windowHeight: number, room: number): boolean {
  return windowHeight - pointerY < room;
}
