import { describe, expect, it } from 'vitest';
import { CHUNK_BYTES, chunkFiles, historyFiles, newBatchId } from './importFiles';

const MiB = 1024 * 1024;
const sized = (...sizes: number[]) => sizes.map((size, index) => ({ name: `f${index}`, size }));
const names = (chunks: Array<Array<{ name: string }>>) => chunks.map((chunk) => chunk.map((file) => file.name));

describe('chunkFiles', () => {
  it.each<[string, number[], string[][]]>([
    ['five files of 1 MiB: 2, 2 and 1', [MiB, MiB, MiB, MiB, MiB], [['f0', 'f1'], ['f2', 'f3'], ['f4']]],
    ['a 3 MiB file goes alone', [MiB, 3 * MiB, MiB], [['f0'], ['f1'], ['f2']]],
    ['exactly 2.5 MiB fits one chunk', [2 * MiB, CHUNK_BYTES - 2 * MiB, 1], [['f0', 'f1'], ['f2']]],
    ['empty files join any chunk', [CHUNK_BYTES, 0, 0], [['f0', 'f1', 'f2']]],
    ['no files, no chunks', [], []],
  ])('%s', (_, sizes, chunks) => {
    expect(names(chunkFiles(sized(...sizes)))).toEqual(chunks);
  });
});

describe('historyFiles', () => {
  const file = (path: string) => {
    const f = new File(['x'], path.split('/').pop()!);
    Object.defineProperty(f, 'webkitRelativePath', { value: path });
    return f;
  };
  it('keeps .txt, .xml and .zip in any case, by the path within the folder', () => {
    const picked = ['HH/Hands.TXT', 'HH/a/b.xml', 'HH/old.Zip', 'HH/hands.txt.bak', 'HH/notes.json', 'HH/txt', 'HH/.xml'];
    expect(historyFiles(picked.map(file)).map((f) => f.webkitRelativePath)).toEqual(['HH/Hands.TXT', 'HH/a/b.xml', 'HH/old.Zip', 'HH/.xml']);
  });
  it('takes the file name when there is no relative path', () => {
    expect(historyFiles([new File(['x'], 'single.xml')]).map((f) => f.name)).toEqual(['single.xml']);
  });
});

it('makes batch ids of time and a random fraction in base 36', () => {
  expect(newBatchId(1700000000123, 0.5)).toBe('batch_1700000000123_i');
  expect(newBatchId(1, 0.123456789)).toMatch(/^batch_1_[0-9a-z]{6}$/);
  expect(newBatchId()).toMatch(/^batch_\d{13}_[0-9a-z]{1,6}$/);
});
