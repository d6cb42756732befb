'use strict';
// The platform's program as a server (`vellaro-diff --server`): requests of
// arguments and picture bytes go to its standard input, and one answer
// (exit status, output, trouble) comes back for each, in order. Every
// number is 4 bytes, least significant first:
//   request: N, N x (length, argument), M, M x (length, picture bytes)
//   answer:  status, length, output, length, trouble
// The server ends when its input does. While no request is waiting, the
// process does not keep node running.

const { spawn } = require('node:child_process');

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

class NativeServer {
  constructor(program) {
    this.program = program;
    this.child = null;
    this.waiting = []; // { parts, resolve, reject, timer }, in the order sent
  }

  // Sends one request; resolves with its answer. `timeout` (ms) ends a
  // request that takes longer, and the process with it: the requests
  // behind it go to a new one.
  run(args, blobs, timeout) {
    return new Promise((resolve, reject) => {
      const request = { parts: frame(args, blobs), resolve, reject, timer: null };
      if (timeout !== undefined) {
        request.timer = setTimeout(() => this.timedOut(request, timeout), timeout);
      }
      this.waiting.push(request);
      this.send(request);
    });
  }

  send(request) {
    const child = this.started();
    child.stdin.cork();
    for (const part of request.parts) {
      child.stdin.write(part);
    }
    child.stdin.uncork();
    this.hold(true);
  }

  started() {
    if (this.child !== null) {
      return this.child;
    }
    const child = spawn(this.program, ['--server'], { stdio: ['pipe', 'pipe', 'pipe'], windowsHide: true });
    const reader = new AnswerReader();
    let stderr = '';
    child.stdout.on('data', (chunk) => {
      reader.push(chunk);
      for (let answer = reader.next(); answer !== null; answer = reader.next()) {
        this.answered(answer);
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
    this.child = child;
    return child;
  }

  // Lets node end while nothing waits on the process, and not before.
  hold(waiting) {
    const child = this.child;
    if (child === null) {
      return;
    }
    for (const handle of [child, child.stdin, child.stdout, child.stderr]) {
      if (waiting) {
        handle.ref();
      } else {
        handle.unref();
      }
    }
  }

  answered(answer) {
    const request = this.waiting.shift();
    if (request === undefined) {
      return;
    }
    clearTimeout(request.timer);
    if (this.waiting.length === 0) {
      this.hold(false);
    }
    request.resolve(answer);
  }

  ended(child, why) {
    if (this.child !== child) {
      return;
    }
    this.child = null;
    const waiting = this.waiting;
    this.waiting = [];
    for (const request of waiting) {
      clearTimeout(request.timer);
      request.reject(new Error(`vellaro-diff: ${why}`));
    }
  }

  timedOut(request, timeout) {
    const at = this.waiting.indexOf(request);
    if (at < 0) {
      return;
    }
    // The answers come in order: the process that is stuck on this request
    // goes, and the ones behind it are sent again to a new process.
    const behind = this.waiting.slice(at + 1);
    const before = this.waiting.slice(0, at);
    const child = this.child;
    this.child = null;
    this.waiting = [];
    if (child !== null) {
      child.kill();
    }
    request.reject(new Error(`vellaro-diff: the comparison took longer than its timeout of ${timeout} ms`));
    for (const r of [...before, ...behind]) {
      this.waiting.push(r);
      this.send(r);
    }
  }

  // Ends the server: its input closes and it ends when the requests sent
  // are answered.
  close() {
    if (this.child !== null) {
      this.child.stdin.end();
    }
  }

  // Ends the server now; what still waits is refused.
  stop() {
    const child = this.child;
    if (child !== null) {
      this.ended(child, 'the server was stopped');
      child.kill();
    }
  }
}

module.exports = { NativeServer, frame, AnswerReader };
