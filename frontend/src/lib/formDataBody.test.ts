// @vitest-environment node
// Node's own Request encodes form data as the web platform specifies; the body built here must
// match it byte for byte.
import { describe, expect, it } from 'vitest';
import { encodeFormData, newFormBoundary } from './formDataBody';

async function platformBody(form: FormData): Promise<{ bytes: Uint8Array; boundary: string }> {
  const request = new Request('http://serialise.invalid/', { method: 'POST', body: form });
  const type = request.headers.get('content-type') ?? '';
  return { bytes: new Uint8Array(await request.arrayBuffer()), boundary: type.slice(type.indexOf('boundary=') + 9) };
}

const forms: Array<[string, () => FormData]> = [
  ['no entries', () => new FormData()],
  [
    'text fields with line breaks, quotes and non-ASCII',
    () => {
      const form = new FormData();
      form.append('upload_batch_id', 'batch_1700000000000_abc123');
      form.append('a "quoted"\nname\r', 'line\none\rtwo\r\nthree');
      form.append('café', '€ ♠');
      return form;
    },
  ],
  [
    'files with and without a type, odd names, a Blob',
    () => {
      const form = new FormData();
      form.append('Winamax/alice/2024/hands.txt', new File(['Hand #1\r\nSeat 1\n'], 'hands.txt', { type: 'text/plain' }));
      form.append('x/"odd"\nname.xml', new File([new Uint8Array([0, 255, 13, 10, 34])], 'odd "file"\r\n.xml'));
      form.append('blob', new Blob(['raw']));
      form.append('finalize', 'true');
      return form;
    },
  ],
];

describe('the form body', () => {
  it.each(forms)('matches the platform for %s', async (_, make) => {
    const expected = await platformBody(make());
    const built = await encodeFormData(make(), expected.boundary);
    expect(built.contentType).toBe(`multipart/form-data; boundary=${expected.boundary}`);
    expect(Buffer.from(built.bytes).toString('latin1')).toBe(Buffer.from(expected.bytes).toString('latin1'));
  });

  it('takes a fresh boundary each time', () => {
    const a = newFormBoundary();
    expect(a).toMatch(/^----WebKitFormBoundary[A-Za-z0-9]{16}$/);
    expect(newFormBoundary()).not.toBe(a);
  });
});
