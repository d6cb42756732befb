'use strict';
// What both engines share: the requests sent and not yet answered, in the
// order sent, each with its timer; a request past its timeout ends the
// process or worker running it, and the others go to a new one; stop()
// ends it and refuses what waits. An engine runs one process or worker (its
// `runner`) at a time, started with the first request after none runs.
// A subclass says how to start a runner, send it a request, end it, and
// let node end while it is idle.
//
//   run(request, timeout?)  resolves with the outcome: { status, json } for
//                           a comparison made, { status: 2, trouble: { kind,
//                           message, input } } for one that was not
//   close()                 ends the runner once it has answered what was sent
//   stop()                  ends it now; what still waits is refused

class Engine {
  constructor() {
    this.runner = null;
    this.waiting = []; // { message, resolve, reject, timer }, in the order sent
  }

  run(request, timeout) {
    return new Promise((resolve, reject) => {
      const entry = { message: this.encode(request), resolve, reject, timer: null };
      if (timeout !== undefined) {
        entry.timer = setTimeout(() => this.timedOut(entry, timeout), timeout);
      }
      this.waiting.push(entry);
      this.send(entry);
    });
  }

  send(entry) {
    if (this.runner === null) {
      try {
        this.runner = this.start();
      } catch (error) {
        this.refuseAll(error.message);
        return;
      }
    }
    this.hold(this.runner, true);
    this.deliver(this.runner, entry.message);
  }

  // The answer to `entry` came: it leaves the waiting list.
  answered(entry, outcome, error) {
    const at = this.waiting.indexOf(entry);
    if (at < 0) {
      return;
    }
    this.waiting.splice(at, 1);
    clearTimeout(entry.timer);
    if (this.waiting.length === 0 && this.runner !== null) {
      this.hold(this.runner, false);
    }
    if (error !== undefined) {
      entry.reject(error);
    } else {
      entry.resolve(outcome);
    }
  }

  // `runner` is gone: what waits on it is refused.
  ended(runner, why) {
    if (this.runner === runner) {
      this.runner = null;
      this.refuseAll(why);
    }
  }

  refuseAll(why) {
    const waiting = this.waiting;
    this.waiting = [];
    for (const entry of waiting) {
      clearTimeout(entry.timer);
      entry.reject(new Error(`vellaro-diff: ${why}`));
    }
  }

  timedOut(entry, timeout) {
    const at = this.waiting.indexOf(entry);
    if (at < 0) {
      return;
    }
    // The runner busy with this request goes; the requests before and
    // behind it are sent again, in their order, to a new one.
    this.waiting.splice(at, 1);
    const runner = this.runner;
    this.runner = null;
    if (runner !== null) {
      this.end(runner);
    }
    entry.reject(new Error(`vellaro-diff: the comparison took longer than its timeout of ${timeout} ms`));
    for (const other of this.waiting) {
      this.send(other);
    }
  }

  close() {
    if (this.runner !== null) {
      this.finish(this.runner);
    }
  }

  stop() {
    const runner = this.runner;
    if (runner !== null) {
      this.ended(runner, 'the server was stopped');
      this.end(runner);
    }
  }
}

module.exports = { Engine };
