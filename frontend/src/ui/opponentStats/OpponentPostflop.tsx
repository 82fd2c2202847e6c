// The opponent's postflop statistics by street, in the shared tree table.
import { Box } from '@mui/material';
import { useCallback, useEffect, useRef, useState } from 'react';
import { read_triple } from '../../lib/hud/model';
import { HierarchicalTreeGrid, type TreeColumn } from '../HierarchicalTreeGrid';
import { postflop_layout, shown_rows, type PostflopLayout, type PostflopRow } from './postflop';

const STREETS = ['Flop', 'Turn', 'River'] as const;

export function OpponentPostflop({ stats }: { stats: Record<string, unknown> }) {
  const ref = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => setWidth(Math.floor(element.getBoundingClientRect().width));
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  const values: Record<string, number | null> = {};
  const samples: Record<string, [number, number]> = {};
  for (const [key, value] of Object.entries(stats)) {
    const triple = read_triple(value);
    if (!triple) continue;
    values[key] = triple[0];
    if (triple[0] !== null) samples[key] = [triple[1], triple[2]];
  }
  return (
    <Box ref={ref} sx={{ width: '100%' }}>
      {width > 0 && <PostflopTable values={values} samples={samples} onlyWithData background="#fafafa" layout={postflop_layout(width)} />}
    </Box>
  );
}

export interface PostflopTableProps {
  values: Record<string, number | null>;
  samples: Record<string, [number, number]>;
  onlyWithData: boolean;
  background: string;
  layout: PostflopLayout;
}

export function PostflopTable({ values, samples, onlyWithData, background, layout }: PostflopTableProps) {
  const rows = shown_rows(values, onlyWithData);
  const getId = useCallback((row: PostflopRow) => row.id, []);
  const getChildren = useCallback((row: PostflopRow) => row.children, []);
  const label = (row: PostflopRow) => {
    const child = row.id.includes('/');
    return (
      <Box
        title={row.tooltip}
        sx={{
          fontSize: 11,
          textTransform: 'uppercase',
          letterSpacing: '0.06em',
          whiteSpace: 'pre-line',
          lineHeight: 1.3,
          fontWeight: 700,
          color: child ? '#7b7b85' : '#5c5c66',
        }}
      >
        {row.label}
        {row.headsUpOnly && (
          <Box component="span" title="Heads-up pots only" sx={{ ml: 0.5 }}>
            †
          </Box>
        )}
      </Box>
    );
  };
  const streetCell = (row: PostflopRow, street: number) => {
    const key = row.keys[street];
    const value = key ? values[key] : undefined;
    if (key === null || key === undefined || value === null || value === undefined) {
      return (
        <Box title={key ? 'Never in this spot' : row.tooltip} sx={{ display: 'flex', alignItems: 'center', gap: 1, color: '#acacb4' }}>
          <Box sx={{ flex: 1, height: '1px', background: 'rgba(201, 201, 206, 0.35)' }} />
          <Box sx={{ width: 56, textAlign: 'right' }}>—</Box>
        </Box>
      );
    }
    const sample = samples[key];
    return (
      <Box sx={{ display: 'flex', alignItems: 'center', gap: 1 }}>
        <Box sx={{ flex: 1, fontSize: 11, fontWeight: 500, color: '#acacb4' }}>{sample ? `${sample[0]}/${sample[1]}` : ''}</Box>
        <Box sx={{ width: 56, textAlign: 'right', fontSize: 13, fontWeight: 600, color: '#161616' }}>{value.toFixed(1)}%</Box>
      </Box>
    );
  };
  const columns: TreeColumn<PostflopRow>[] = [
    { id: 'label', header: '', share: layout.label / layout.table, cell: label },
    ...STREETS.map((street, i) => ({
      id: street.toLowerCase(),
      header: street,
      share: layout.street / layout.table,
      align: 'right' as const,
      cell: (row: PostflopRow) => streetCell(row, i),
    })),
  ];
  return (
    <Box sx={{ background, overflowX: 'auto' }}>
      <Box sx={{ width: layout.table }}>
        <HierarchicalTreeGrid
          rows={rows}
          getId={getId}
          getChildren={getChildren}
          columns={columns}
          title="Postflop"
          emptyText=""
          testId="postflop-table"
          minWidth={layout.table}
        />
      </Box>
    </Box>
  );
}
