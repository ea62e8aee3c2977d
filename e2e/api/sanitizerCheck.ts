import { afterAll, afterEach } from 'vitest';

import { takeSanitizerFaults } from './sanitizerReports';

// Set up before every API test file (vitest.api.config.ts): a sanitizer report from any process the test
// started fails that test, and one from a server stopped after the last test fails the file.

function failOnReports(): void {
  const faults = takeSanitizerFaults();
  if (faults.length === 0) return;
  const lines = faults.map((fault) => `${fault.what}: see ${fault.file}`);
  throw new Error(`a sanitizer reported a fault:\n${lines.join('\n')}`);
}

afterEach(failOnReports);
afterAll(failOnReports);
