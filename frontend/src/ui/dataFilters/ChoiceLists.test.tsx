import { fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { addsToChoice, MultiChoiceList } from './ChoiceLists';

const OPTIONS = ['HU', '3MAX', '6MAX', '9MAX'].map((value) => ({ value, label: value }));

function List({ start = [] as string[], commits }: { start?: string[]; commits: string[][] }) {
  const [chosen, setChosen] = useState(start);
  return (
    <MultiChoiceList
      caption="Table size"
      options={OPTIONS}
      chosen={chosen}
      allLabel="All"
      onCommit={(choice) => {
        commits.push(choice);
        setChosen(choice);
      }}
    />
  );
}

const ticked = () =>
  screen
    .getAllByRole('checkbox')
    .filter((box) => (box as HTMLInputElement).checked)
    .map((box) => box.getAttribute('aria-label'));
const row = (value: string) => document.querySelector(`[data-option="${value}"]`)!;

describe('a list of several choices', () => {
  it('takes a clicked text alone, and all again when it was alone', () => {
    const commits: string[][] = [];
    render(<List commits={commits} />);
    expect(ticked()).toEqual(['All', 'HU', '3MAX', '6MAX', '9MAX']);
    fireEvent.click(row('6MAX'));
    fireEvent.click(row('6MAX'));
    expect(commits).toEqual([['6MAX'], []]);
  });

  it('adds with a box, Control, Shift or the system key, and commits every size as all', () => {
    const commits: string[][] = [];
    render(<List start={['HU']} commits={commits} />);
    fireEvent.click(screen.getByRole('checkbox', { name: '3MAX' }));
    fireEvent.click(row('6MAX'), { ctrlKey: true });
    fireEvent.keyDown(row('9MAX'), { key: 'Enter', metaKey: true });
    expect(commits).toEqual([['HU', '3MAX'], ['HU', '3MAX', '6MAX'], []]);
  });

  it('clears the ticks when "All" is pressed with all chosen, so a box starts from nothing', () => {
    const commits: string[][] = [];
    render(<List commits={commits} />);
    fireEvent.click(row('__all__'));
    expect(commits).toEqual([]);
    expect(ticked()).toEqual([]);
    fireEvent.click(screen.getByRole('checkbox', { name: '3MAX' }));
    expect(commits).toEqual([['3MAX']]);
    expect(ticked()).toEqual(['3MAX']);
  });

  it('reads the system key from the modifier state too', () => {
    const event = { ctrlKey: false, shiftKey: false, metaKey: false, getModifierState: (key: string) => key === 'Super' };
    expect(addsToChoice(event)).toBe(true);
    expect(addsToChoice({ ctrlKey: false, shiftKey: false, metaKey: false })).toBe(false);
  });
});
