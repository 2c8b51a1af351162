// The node test runners' cases: each one a name and an async body that
// throws on a failure; one line per case, counted.
'use strict';

class Cases {
  constructor() {
    this.passed = 0;
    this.failed = 0;
  }
  async run(name, body) {
    try {
      await body();
      this.passed += 1;
      console.log(`ok   ${name}`);
    } catch (e) {
      this.failed += 1;
      console.log(`FAIL ${name}: ${e && e.message ? e.message : e}`);
    }
  }
}

module.exports = { Cases };
