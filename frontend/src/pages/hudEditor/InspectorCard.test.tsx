import { render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { read_definition } from '../../lib/hud/model';
import { InspectorCard } from './InspectorCard';

const noop = () => undefined;

describe('the inspector’s label chip', () => {
  it.each<[string, string, Record<string, unknown>, string]>([
    ['a line statistic by its custom label', 'RC-XB', { stats: [{ seq: 'RC-XB', label: 'Flop bet vs check' }] }, 'Flop be…'],
    ['a line statistic with conditions by its custom label', 'RC-B@pos:BTN', { stats: [{ seq: 'RC-B@pos:BTN', label: 'Cbet' }] }, 'Cbet'],
    ['a catalogue statistic', 'flop_bet_pct', {}, 'FB'],
  ])('shows the short label the panel draws: %s', (_, cell, extra, chip) => {
    render(
      <InspectorCard
        cell={cell}
        shown={read_definition({ id: 'd', name: 'D', rows: [[cell]], ...extra })}
        name={cell}
        scope={{ format: 'Cash', card_game: 'NLHE', table_size: '' }}
        seat={null}
        site=""
        reference={undefined}
        onRename={noop}
        onPopup={noop}
        onLook={noop}
        onConditions={noop}
        onRemove={noop}
      />,
    );
    const row = screen.getByText('Label').parentElement!;
    expect(within(row).getByRole('button').textContent).toBe(chip);
  });
});
