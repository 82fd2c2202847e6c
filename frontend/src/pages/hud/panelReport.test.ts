import { describe, expect, it } from 'vitest';
import { drawnShape, REPORTED } from './panelReport';

const card = (rank: string, background: string, width = 22) =>
  `<span class="hud-card" style="width: ${width}px; height: 31px; background: ${background};"><span style="top: 3px;">${rank}</span></span>`;

const overlay = ({
  spill = 'left: 16.6667%; top: 16.6667%;',
  place = 'left: 15.36%; top: 65%;',
  vpip = '24',
  colour = 'hud-c-green',
  panel = 'hud-panel',
  extra = '',
  label = '',
  cards = card('A', 'red') + card('K', 'blue'),
} = {}) => `
  <div class="hud" style="${spill}">
    <div class="${panel}" style="${place}">
      <div class="hud-row"><span class="hud-stat ${colour}" data-stat="vpip">${label}${vpip}</span><span class="hud-n">120</span>${extra}</div>
    </div>
    <div class="hud-cards" style="left: 50%;">${card('Q', 'green')}</div>
    <div class="hud-hands" style="left: 2%; top: 80%;"><div class="hud-hand">${cards}<span class="hud-pot">12.4 bb</span></div></div>
  </div>`;

const shape = (html: string) => {
  document.body.innerHTML = html;
  return drawnShape([...document.querySelectorAll<HTMLElement>(REPORTED)]);
};

describe('the shape of the drawn panels', () => {
  const base = shape(overlay());

  it.each([
    { change: 'other figures, as wide', html: overlay({ vpip: '87' }), same: true },
    { change: 'other cards, of the same size', html: overlay({ cards: card('T', 'black') + card('9', 'green') }), same: true },
    { change: 'a figure one digit longer', html: overlay({ vpip: '100' }), same: false },
    { change: 'a colour', html: overlay({ colour: 'hud-c-red hud-stat-open' }), same: true },
    { change: 'a class of the panel', html: overlay({ panel: 'hud-panel hud-dragged' }), same: false },
    { change: 'an element more', html: overlay({ extra: '<span class="hud-sep"></span>' }), same: false },
    { change: 'a label', html: overlay({ label: 'V ' }), same: false },
    { change: 'a panel moved', html: overlay({ place: 'left: 15.36%; top: 66%;' }), same: false },
    { change: 'the spill', html: overlay({ spill: 'left: 10%; top: 10%;' }), same: false },
    { change: 'a larger card', html: overlay({ cards: card('A', 'red', 30) + card('K', 'blue') }), same: false },
    { change: 'one card fewer', html: overlay({ cards: card('A', 'red') }), same: false },
  ])('$change: same shape $same', ({ html, same }) => {
    expect(shape(html) === base).toBe(same);
  });

  it('changes with the window’s size', () => {
    const width = window.innerWidth;
    try {
      Object.defineProperty(window, 'innerWidth', { configurable: true, value: width + 100 });
      expect(shape(overlay())).not.toBe(base);
    } finally {
      Object.defineProperty(window, 'innerWidth', { configurable: true, value: width });
    }
  });
});
