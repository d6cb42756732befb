// Each test's outcome, written to OUTCOMES_FILE as JSON when the run ends:
// its title, status, error messages and attachments.
const fs = require('node:fs');

class OutcomesReporter {
  constructor() {
    this.outcomes = [];
  }

  onTestEnd(test, result) {
    this.outcomes.push({
      title: test.title,
      status: result.status,
      message: result.errors.map((e) => e.message).join('\n'),
      attachments: result.attachments.map(({ name, path, contentType }) => ({ name, path, contentType })),
    });
  }

  onEnd() {
    fs.writeFileSync(process.env.OUTCOMES_FILE, JSON.stringify(this.outcomes));
  }
}

module.exports = OutcomesReporter;
