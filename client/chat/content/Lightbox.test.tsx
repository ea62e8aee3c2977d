import { act, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, describe, expect, it } from 'vitest';
import { Lightbox } from './Lightbox';
import { closeLightbox, lightboxStore, openLightbox } from './lightboxStore';

afterEach(closeLightbox);

const address = 'https://bilder.example/berg.jpg';

function showOpen(filename?: string) {
  const view = render(<Lightbox />);
  act(() => openLightbox(address, filename));
  return view;
}

describe('lightbox', () => {
  it('is empty until a picture is opened, then shows it with a download under the file name', () => {
    const { container } = render(<Lightbox />);
    expect(container).toBeEmptyDOMElement();

    act(() => openLightbox(address, 'berg.jpg'));
    expect(container.querySelector('.lightbox-overlay img')).toHaveAttribute('src', address);
    const download = screen.getByTitle('Herunterladen');
    expect(download).toHaveTextContent('⬇️');
    expect(download).toHaveAttribute('href', address);
    expect(download).toHaveAttribute('download', 'berg.jpg');
    expect(download).toHaveAttribute('target', '_blank');
    expect(download).toHaveAttribute('rel', 'noopener noreferrer');
  });

  it('takes an empty file name by default', () => {
    showOpen();
    expect(lightboxStore.getState().picture).toEqual({ url: address, filename: '' });
  });

  it.each<[string, (container: HTMLElement) => Promise<void> | void]>([
    ['Escape', () => void fireEvent.keyDown(window, { key: 'Escape' })],
    ['"✕"', () => userEvent.click(screen.getByTitle('Schließen'))],
    [
      'a click outside the picture',
      (container) => userEvent.click(container.querySelector('.lightbox-overlay') as Element),
    ],
  ])('closes on %s', async (_name, close) => {
    const { container } = showOpen('berg.jpg');
    await act(() => close(container));
    expect(container).toBeEmptyDOMElement();
  });

  it('stays open on a click on the picture or another key', async () => {
    const { container } = showOpen('berg.jpg');
    await userEvent.click(container.querySelector('.lightbox-img') as Element);
    fireEvent.keyDown(window, { key: 'Enter' });
    expect(container.querySelector('.lightbox-overlay')).not.toBeNull();
  });

  it('shows nothing for an address that is not http(s)', () => {
    const view = render(<Lightbox />);
    act(() => openLightbox('javascript:alert(1)', 'x'));
    expect(view.container).toBeEmptyDOMElement();
  });
});
