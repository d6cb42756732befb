'use strict';
// The native engine: the platform's program as a server (`vellaro-diff
// --server`). Requests of arguments and picture bytes go to its standard
// input, and one answer (exit status, output, trouble) comes back for each,
// in order. Every number is 4 bytes, least significant first:
//   request: N, N x (length, argument), M, M x (length, picture bytes)
//   answer:  status, length, output, length, trouble
// Each request asks for --json, so the output is the result or, on
// trouble, the object that names its kind. The server ends when its input
// does. While no request is waiting, the process does not keep node running.

const { spawn } = require('node:child_process');
const { Engine } = require('./engine');
const { commandArgs } = require('./request');

function number(value) {
  const b = Buffer.allocUnsafe(4);
  b.writeUInt32LE(value);
  return b;
}

function frame(args, blobs) {
  const parts = [number(args.length)];
  for (const a of args) {
    const bytes = Buffer.from(a, 'utf8');
    parts.push(number(bytes.length), bytes);
  }
  parts.push(number(blobs.length));
  for (const b of blobs) {
    parts.push(number(b.length), b);
  }
  return parts;
}

// Reads answers out of the bytes the server writes, however they are cut.
class AnswerReader {
  constructor() {
    this.chunks = [];
    this.size = 0;
  }

  push(chunk) {
    this.chunks.push(chunk);
    this.size += chunk.length;
  }

  // The next whole answer, or null while it has not all come.
  next() {
    if (this.size < 12) {
      return null;
    }
    const bytes = this.chunks.length === 1 ? this.chunks[0] : Buffer.concat(this.chunks);
    this.chunks = [bytes];
    const outSize = bytes.readUInt32LE(4);
    if (bytes.length < 12 + outSize) {
      return null;
    }
    const errAt = 8 + outSize;
    const errSize = bytes.readUInt32LE(errAt);
    const end = errAt + 4 + errSize;
    if (bytes.length < end) {
      return null;
    }
    const answer = {
      status: bytes.readUInt32LE(0),
      out: bytes.toString('utf8', 8, 8 + outSize),
      err: bytes.toString('utf8', errAt + 4, end),
    };
    this.chunks = end < bytes.length ? [bytes.subarray(end)] : [];
    this.size = bytes.length - end;
    return answer;
  }
}

// An answer as the outcome both engines give: { status, json } for a
// comparison made, { status: 2, trouble: { kind, message, input } } for one
// that was not. An answer without the trouble's object (the process could
// not take the request at all) is an error.
function outcomeOf(answer) {
  if (answer.status === 0 || answer.status === 1) {
    return { status: answer.status, json: answer.out };
  }
  if (answer.status === 2 && answer.out !== '') {
    const trouble = JSON.parse(answer.out);
    return { status: 2, trouble: { kind: trouble.trouble, message: trouble.message, input: trouble.input || '' } };
  }
  throw new Error(answer.err.trim() || `vellaro-diff: the comparison ended with status ${answer.status}`);
}

class NativeEngine extends Engine {
  constructor(program) {
    super();
    this.program = program;
  }

  encode(request) {
    const { args, blobs } = commandArgs(request);
    return frame(args, blobs);
  }

  start() {
    const child = spawn(this.program, ['--server'], { stdio: ['pipe', 'pipe', 'pipe'], windowsHide: true });
    const reader = new AnswerReader();
    let stderr = '';
    child.stdout.on('data', (chunk) => {
      reader.push(chunk);
      for (let answer = reader.next(); answer !== null; answer = reader.next()) {
        // The answers come in the order the requests were sent.
        const entry = this.waiting[0];
        if (entry === undefined) {
          continue;
        }
        try {
          this.answered(entry, outcomeOf(answer));
        } catch (error) {
          this.answered(entry, undefined, error);
        }
      }
    });
    child.stderr.on('data', (chunk) => {
      stderr = (stderr + chunk.toString('utf8')).slice(-2000);
    });
    // A broken pipe shows as the process's end, reported there.
    child.stdin.on('error', () => {});
    child.on('error', (error) => this.ended(child, `cannot start ${this.program}: ${error.message}`));
    child.on('close', (code, signal) => {
      const how = signal !== null ? `signal ${signal}` : `status ${code}`;
      this.ended(child, `the vellaro-diff process ended (${how})${stderr ? `: ${stderr.trim()}` : ''}`);
    });
    return child;
  }

  deliver(child, parts) {
    child.stdin.cork();
    for (const part of parts) {
      child.stdin.write(part);
    }
    child.stdin.uncork();
  }

  // Lets node end while nothing waits on the process, and not before.
  hold(child, waiting) {
    for (const handle of [child, child.stdin, child.stdout, child.stderr]) {
      if (waiting) {
        handle.ref();
      } else {
        handle.unref();
      }
    }
  }

  // Its input closes: it ends once the requests sent are answered.
  finish(child) {
    child.stdin.end();
  }

  end(child) {
    child.kill();
  }
}

module.exports = { NativeEngine, frame, AnswerReader };
