// A multipart/form-data body built from FormData entries, byte for byte as a browser encodes one.
// WebKitGTK cannot serialise form data that holds a file through a Request ("Unable to read form
// data blob"), so the upload transport writes the body itself: each file read with
// Blob.arrayBuffer(), a fresh boundary per body.

const CRLF = '\r\n';
const BOUNDARY_LETTERS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789';

export interface EncodedBody {
  bytes: Uint8Array;
  contentType: string;
}

/** A boundary of the browsers' form: "----WebKitFormBoundary" and 16 random letters and digits. */
export function newFormBoundary(): string {
  const random = crypto.getRandomValues(new Uint8Array(16));
  return '----WebKitFormBoundary' + Array.from(random, (b) => BOUNDARY_LETTERS[b % BOUNDARY_LETTERS.length]).join('');
}

/** Line breaks of a text entry (name or value) as CRLF, the way the form encoding asks. */
const normaliseNewlines = (text: string) => text.replace(/\r\n|\r|\n/g, CRLF);

/** A name or file name between the quotes of a Content-Disposition header. */
const escapeQuoted = (text: string) => text.replace(/\n/g, '%0A').replace(/\r/g, '%0D').replace(/"/g, '%22');

function isFile(value: FormDataEntryValue): value is File {
  return typeof value !== 'string';
}

/** The body and its content type for the entries of the form, in their order. */
export async function encodeFormData(form: FormData, boundary = newFormBoundary()): Promise<EncodedBody> {
  const encoder = new TextEncoder();
  const pieces: Uint8Array[] = [];
  for (const [name, value] of form.entries()) {
    let head = `--${boundary}${CRLF}Content-Disposition: form-data; name="${escapeQuoted(normaliseNewlines(name))}"`;
    if (isFile(value)) {
      head += `; filename="${escapeQuoted(value.name)}"${CRLF}Content-Type: ${value.type || 'application/octet-stream'}`;
      pieces.push(encoder.encode(head + CRLF + CRLF));
      pieces.push(new Uint8Array(await value.arrayBuffer()));
      pieces.push(encoder.encode(CRLF));
    } else {
      pieces.push(encoder.encode(head + CRLF + CRLF + normaliseNewlines(value) + CRLF));
    }
  }
  pieces.push(encoder.encode(`--${boundary}--${CRLF}`));
  const bytes = new Uint8Array(pieces.reduce((total, piece) => total + piece.byteLength, 0));
  let at = 0;
  for (const piece of pieces) {
    bytes.set(piece, at);
    at += piece.byteLength;
  }
  return { bytes, contentType: `multipart/form-data; boundary=${boundary}` };
}
