// Checks manifest streams as a cluster with strict field validation would:
// every object of a built-in kind against the upstream Kubernetes OpenAPI
// schema (as the kubernetes-models package ships it, compiled), every custom
// resource of the bundle against the openAPIV3Schema of its definition found
// in the same streams. Unknown fields are findings in both, as they are for
// "kubectl apply" with its default strict validation.
//
// Usage: node validate.mjs STREAM.yaml...
// Prints one line per finding and a summary; exits 1 when anything is found.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import Ajv from "ajv";
import { parseAllDocuments } from "yaml";

const findings = [];
const unchecked = new Map();
let checked = 0;

// kubectl reads YAML 1.1 (yes/no are booleans) and keeps the last of a
// repeated key.
function readDocuments(path) {
  const documents = [];
  for (const document of parseAllDocuments(readFileSync(path, "utf8"), { version: "1.1", uniqueKeys: false })) {
    if (document.errors.length > 0) {
      findings.push(`${path}: not YAML: ${document.errors[0].message}`);
      continue;
    }
    const value = document.toJS({ maxAliasCount: -1 });
    if (value !== null && value !== undefined) documents.push({ path, value });
  }
  return documents;
}

function describe(object) {
  return `${object.kind ?? "?"} ${object.metadata?.namespace ? object.metadata.namespace + "/" : ""}${object.metadata?.name ?? "?"}`;
}

// The compiled upstream validators read every property their schema names
// (and every entry of a map). Recording those reads through a proxy tells
// which fields of an object the schema knows; an object the validator
// looked into but whose key it never read holds an unknown field. Objects it
// never looked into (free-form fields) are not judged.
function watched(value, reads) {
  if (value === null || typeof value !== "object") return value;
  const keys = new Set();
  reads.set(value, keys);
  return new Proxy(value, {
    get(target, key) {
      keys.add(key);
      return watched(target[key], reads);
    },
  });
}

// The compiled JSONSchemaProps leaves out two kinds of fields the upstream
// schema has: descriptions and the x-kubernetes- extensions.
function undeclaredUpstream(where, key) {
  return where.includes(".openAPIV3Schema") && (key === "description" || key.startsWith("x-kubernetes-"));
}

function unknownFields(value, reads, where, out) {
  if (value === null || typeof value !== "object") return;
  const keys = reads.get(value);
  for (const key of Object.keys(value)) {
    const path = Array.isArray(value) ? `${where}[${key}]` : `${where}.${key}`;
    const judged = keys && keys.size > 0 && !Array.isArray(value);
    if (judged && !keys.has(key) && !undeclaredUpstream(path, key)) out.push(`unknown field "${path.slice(1)}"`);
    unknownFields(value[key], reads, path, out);
  }
}

function upstreamProblems(validate, object) {
  const reads = new WeakMap();
  const copy = structuredClone(object);
  const problems = [];
  if (!validate(watched(copy, reads))) {
    for (const error of validate.errors) {
      problems.push(`${error.instancePath || "/"} ${error.message ?? `${error.keyword} ${JSON.stringify(error.params)}`}`);
    }
  }
  unknownFields(copy, reads, "", problems);
  return problems;
}

const modelFiles = new Map();
async function upstreamValidator(apiVersion, kind) {
  const id = `${apiVersion}/${kind}`;
  if (modelFiles.has(id)) return modelFiles.get(id);
  let validate = null;
  try {
    const modelPath = fileURLToPath(import.meta.resolve(`kubernetes-models/${apiVersion}/${kind}`));
    const schema = /_schemas\/(\w+)\.js/.exec(readFileSync(modelPath, "utf8"));
    if (schema) validate = (await import(`kubernetes-models/_schemas/${schema[1]}`)).validate;
  } catch {
    validate = null;
  }
  modelFiles.set(id, validate);
  return validate;
}

// A structural schema as the API server applies it: fields that a schema
// with properties does not name are unknown unless it preserves them.
function strict(schema) {
  if (Array.isArray(schema)) return schema.map(strict);
  if (schema === null || typeof schema !== "object") return schema;
  const out = {};
  for (const [key, value] of Object.entries(schema)) {
    if (key.startsWith("x-kubernetes-") || key === "nullable") continue;
    if (key === "properties" || key === "patternProperties") {
      out[key] = Object.fromEntries(Object.entries(value).map(([name, sub]) => [name, strict(sub)]));
    } else if (key === "enum" || key === "required" || key === "default" || key === "example") {
      out[key] = value;
    } else {
      out[key] = strict(value);
    }
  }
  if (schema.nullable && typeof out.type === "string") out.type = [out.type, "null"];
  if (schema.type === "object" && !schema["x-kubernetes-preserve-unknown-fields"] && !("additionalProperties" in schema)) {
    out.additionalProperties = false;
  }
  return out;
}

const ajv = new Ajv({ allErrors: true, strict: false });
const customValidators = new Map();
function learnDefinition(definition) {
  for (const version of definition.spec?.versions ?? []) {
    const schema = version.schema?.openAPIV3Schema;
    if (!schema) continue;
    const root = strict(schema);
    // metadata is checked against the upstream ObjectMeta instead.
    if (root.properties) root.properties.metadata = {};
    customValidators.set(`${definition.spec.group}/${version.name}/${definition.spec.names.kind}`, ajv.compile(root));
  }
}

const builtInGroups = new Set([
  "", "apps", "batch", "autoscaling", "policy", "rbac.authorization.k8s.io", "networking.k8s.io",
  "apiextensions.k8s.io", "admissionregistration.k8s.io", "storage.k8s.io", "scheduling.k8s.io",
  "coordination.k8s.io", "discovery.k8s.io", "certificates.k8s.io", "node.k8s.io", "apiregistration.k8s.io",
]);

const objectMeta = (await import("@kubernetes-models/apimachinery/_schemas/IoK8sApimachineryPkgApisMetaV1ObjectMeta"))
  .validate;

const documents = process.argv.slice(2).flatMap(readDocuments);
for (const { value } of documents) {
  if (value.kind === "CustomResourceDefinition") learnDefinition(value);
}

for (const { path, value } of documents) {
  const apiVersion = String(value.apiVersion ?? "");
  const group = apiVersion.includes("/") ? apiVersion.slice(0, apiVersion.indexOf("/")) : "";
  const version = apiVersion.slice(apiVersion.indexOf("/") + 1);
  let problems;
  if (builtInGroups.has(group)) {
    const validate = await upstreamValidator(apiVersion, value.kind);
    if (!validate) {
      problems = [`no upstream schema for ${apiVersion} ${value.kind}`];
    } else {
      problems = upstreamProblems(validate, value);
    }
  } else if (customValidators.has(`${group}/${version}/${value.kind}`)) {
    const validate = customValidators.get(`${group}/${version}/${value.kind}`);
    problems = [];
    if (!validate(value)) {
      for (const error of validate.errors) {
        const extra = error.params?.additionalProperty ? ` "${error.params.additionalProperty}"` : "";
        problems.push(`${error.instancePath || "/"} ${error.message}${extra}`);
      }
    }
    problems.push(...upstreamProblems(objectMeta, value.metadata ?? {}).map((p) => `metadata: ${p}`));
  } else {
    const id = `${apiVersion} ${value.kind}`;
    unchecked.set(id, (unchecked.get(id) ?? 0) + 1);
    continue;
  }
  checked++;
  for (const problem of problems) findings.push(`${path}: ${describe(value)}: ${problem}`);
}

for (const finding of findings) console.log(finding);
const others = [...unchecked].map(([id, count]) => `${id} (${count})`).join(", ");
console.log(`${checked} objects checked, ${findings.length} findings${others ? `; kinds of other projects, not checked: ${others}` : ""}`);
process.exit(findings.length > 0 ? 1 : 0);
