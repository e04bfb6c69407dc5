// Validates glTF files with the Khronos glTF-Validator: prints each file's
// error, warning and info counts and every error and warning; exits 1 when
// any file has an error or a warning. External resources (none are written
// by the tool) are refused.
//   node gltf_validate.js VALIDATOR_MODULE_DIR FILE...
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require(path.resolve(process.argv[2]));

async function main() {
  let failed = false;
  for (const file of process.argv.slice(3)) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(file)), {
      uri: path.basename(file),
      maxIssues: 0,
      externalResourceFunction: (uri) => Promise.reject(new Error('external resource ' + uri)),
    });
    const issues = report.issues;
    console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ${issues.numInfos} infos`);
    for (const message of issues.messages)
      if (message.severity <= 1 || process.env.GLTF_VALIDATE_ALL) console.log(`  ${["error", "warning", "info", "hint"][message.severity]} ${message.code} at ${message.pointer}: ${message.message}`);
    if (issues.numErrors + issues.numWarnings > 0) failed = true;
  }
  process.exit(failed ? 1 : 0);
}
main().catch((error) => { console.error(error); process.exit(2); });
