// Checks the overrides schema of the bundle with a real JSON Schema
// validator: the example overrides pass, and each misspelt or mistyped copy
// of them is refused.
//
// Usage: node overrides.mjs SCHEMA.json EXAMPLE.yaml
// Prints one line per unexpected result; exits 1 when there is any.
import { readFileSync } from "node:fs";
import Ajv from "ajv";
import { parseDocument } from "yaml";

const [schemaPath, examplePath] = process.argv.slice(2);
const validate = new Ajv({ strict: true, allowUnionTypes: true, allErrors: true }).compile(JSON.parse(readFileSync(schemaPath, "utf8")));
const example = readFileSync(examplePath, "utf8");

// The overrides are read as YAML 1.1, as zorvanctl reads them.
function check(text) {
  const document = parseDocument(text, { version: "1.1" });
  if (document.errors.length > 0) throw new Error(document.errors[0].message);
  return validate(document.toJS()) ? [] : validate.errors;
}

// Each copy replaces the first occurrence of one text with another.
const broken = [
  ["\norg: demo-org", "\norgg: demo-org"],
  ["connectAgent:\n", "connectAgent:\n  replicaCountMn: 2\n"],
  ["- name: test\n  serviceAccountPaths:", "- name: test\n  serviceAcountPaths:"],
  ["connectAgent:\n", "connectAgent:\n  replicaCountMin: [2]\n"],
  ["connectAgent:\n", "connectAgent:\n  image: {tagg: x}\n"],
  ["\norg: demo-org", "\norg: demo-org\nrevision: 1.8.0"],
];

const problems = [];
const errors = check(example);
if (errors.length > 0) problems.push(`${examplePath}: refused: ${JSON.stringify(errors)}`);
for (const [from, to] of broken) {
  if (!example.includes(from)) {
    problems.push(`${examplePath}: no ${JSON.stringify(from)} to replace`);
    continue;
  }
  if (check(example.replace(from, to)).length === 0) problems.push(`accepted: ${JSON.stringify(to)}`);
}
// Free-form maps take any key.
const labelled = example.replace("connectAgent:\n", "connectAgent:\n  annotations: {any.example/key: x}\n");
if (check(labelled).length > 0) problems.push("refused an annotation");

for (const problem of problems) console.log(problem);
process.exit(problems.length > 0 ? 1 : 0);
