// The tree table's row models, given to TanStack Table in place of its stock ones. A sessions list
// holds ten thousand rows: the stock models make a row for every sub-row up front and copy every
// row on each sort. These make a row once per record and keep it, make sub-rows only under open
// rows, and sort siblings by keys read once per sort, copying only the rows whose sub-rows move.
import { createRow, getMemoOptions, memo, type Row, type RowModel, type Table } from '@tanstack/react-table';

/** Top rows, with sub-rows only under the rows that are open; every row made once per record. */
export function openRowsModel<T>(getChildren: (row: T) => T[]): (table: Table<T>) => () => RowModel<T> {
  return (table) => {
    let made = new WeakMap<object, Row<T>>();
    let madeFor: unknown = null;
    return memo(
      () => [table.options.data, table.getState().expanded],
      (data, expanded) => {
        if (madeFor !== data) {
          made = new WeakMap();
          madeFor = data;
        }
        const model: RowModel<T> = { rows: [], flatRows: [], rowsById: {} };
        const access = (originals: T[], depth: number, parent?: Row<T>): Array<Row<T>> => {
          const rows = new Array<Row<T>>(originals.length);
          for (let i = 0; i < originals.length; i += 1) {
            const original = originals[i];
            let row = made.get(original as object);
            if (!row) {
              row = createRow(table, table._getRowId(original, i, parent), original, i, depth, undefined, parent?.id);
              made.set(original as object, row);
            }
            model.flatRows.push(row);
            model.rowsById[row.id] = row;
            rows[i] = row;
            const children = expanded === true || expanded[row.id] ? getChildren(original) : [];
            row.subRows = children.length > 0 ? access(children, depth + 1, row) : [];
          }
          return rows;
        };
        model.rows = access(data, 0);
        return model;
      },
      getMemoOptions(table.options, 'debugTable', 'getRowModel'),
    );
  };
}

const collator = new Intl.Collator();

/**
 * Siblings sorted by the sorted column's values, each read once per sort (numbers by value, texts
 * in the locale's order); pinned rows first whatever the direction; equal rows keep their order.
 */
export function siblingSortModel<T>(pinned: (row: T) => boolean): (table: Table<T>) => () => RowModel<T> {
  return (table) =>
    memo(
      () => [table.getState().sorting, table.getPreSortedRowModel()],
      (sorting, model) => {
        const sort = sorting[0];
        const column = sort ? table.getColumn(sort.id) : undefined;
        if (!sort || !column?.getCanSort() || model.rows.length === 0) return model;
        const sign = sort.desc ? -1 : 1;
        const flatRows: Array<Row<T>> = [];
        const sortRows = (rows: Array<Row<T>>): Array<Row<T>> => {
          const n = rows.length;
          const pins = new Uint8Array(n);
          const numbers = new Float64Array(n);
          const values: unknown[] = new Array(n);
          let allNumbers = true;
          for (let i = 0; i < n; i += 1) {
            pins[i] = pinned(rows[i].original) ? 1 : 0;
            const v = rows[i].getValue(sort.id);
            values[i] = v;
            if (typeof v === 'number') numbers[i] = v;
            else allNumbers = false;
          }
          const order = Array.from({ length: n }, (_, i) => i);
          order.sort(
            allNumbers
              ? (a, b) => pins[b] - pins[a] || sign * (numbers[a] - numbers[b]) || a - b
              : (a, b) => {
                  if (pins[a] !== pins[b]) return pins[b] - pins[a];
                  const va = values[a];
                  const vb = values[b];
                  const by = typeof va === 'number' && typeof vb === 'number' ? va - vb : collator.compare(String(va), String(vb));
                  return sign * by || a - b;
                },
          );
          const sorted = new Array<Row<T>>(n);
          for (let k = 0; k < n; k += 1) {
            // A row whose sub-rows are reordered is copied, as the stock model does: the unsorted model keeps its own order.
            const row = rows[order[k]].subRows.length > 0 ? { ...rows[order[k]] } : rows[order[k]];
            flatRows.push(row);
            if (row.subRows.length > 0) row.subRows = sortRows(row.subRows);
            sorted[k] = row;
          }
          return sorted;
        };
        return { rows: sortRows(model.rows), flatRows, rowsById: model.rowsById };
      },
      getMemoOptions(table.options, 'debugTable', 'getSortedRowModel'),
    );
}
