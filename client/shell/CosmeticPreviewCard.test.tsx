import { render, screen } from '@testing-library/react';
import { expect, it } from 'vitest';
import { CosmeticPreviewCard, type CosmeticPreviewCardProps } from './CosmeticPreviewCard';

it.each<[string, CosmeticPreviewCardProps, { banner: number; avatar: number; accent: string; letter: string }]>([
  ['a bare card', {}, { banner: 48, avatar: 56, accent: '#8b5cf6', letter: 'V' }],
  [
    'a small one with a colour and a name',
    { size: 'small', accentColor: '#22c55e', name: 'bob' },
    { banner: 36, avatar: 40, accent: '#22c55e', letter: 'B' },
  ],
])('%s: banner, picture and letter', (_case, props, shown) => {
  render(<CosmeticPreviewCard {...props} />);
  const banner = screen.getByTestId('cosmetic-preview-banner');
  expect(banner).toHaveStyle({ height: `${shown.banner}px` });
  expect(banner.style.background).toContain('linear-gradient(135deg');
  const frame = screen.getByTestId('cosmetic-preview-frame');
  expect(frame).toHaveStyle({
    width: `${shown.avatar}px`,
    height: `${shown.avatar}px`,
    marginTop: `-${shown.avatar / 2}px`,
  });
  const letter = frame.querySelector('span');
  expect(letter).toHaveTextContent(shown.letter);
  expect(letter).toHaveStyle({ fontSize: `${shown.avatar / 2.4}px`, color: shown.accent });
  expect(screen.getByText(props.name ?? 'Vorschau')).toHaveClass('cosmetic-preview-name');
});

it('puts each effect class on its part and shows the picture instead of the letter', () => {
  render(
    <CosmeticPreviewCard
      frameClass="frame-prisma"
      bannerClass="banner-flicker"
      themeClass="theme-prisma"
      nameClass="name-prisma"
      name="alice"
      picture="/uploads/alice.png"
    />,
  );
  expect(screen.getByTestId('cosmetic-preview')).toHaveClass('cosmetic-preview', 'theme-prisma');
  expect(screen.getByTestId('cosmetic-preview-banner')).toHaveClass('banner-flicker');
  expect(screen.getByTestId('cosmetic-preview-frame')).toHaveClass('frame-prisma');
  expect(screen.getByText('alice')).toHaveClass('name-prisma');
  expect(screen.getByRole('img', { name: 'alice' }).getAttribute('src')).toMatch(/\/uploads\/alice\.png$/);
});
