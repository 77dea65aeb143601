#!/usr/bin/env python3
"""Checks a GitHub Actions workflow on any machine, as far as that can be done without GitHub.

  check_workflow.py WORKFLOW...
  check_workflow.py --faulty DIR      every *.yml in DIR must be reported

What is checked:
- the workflow against GitHub's own schema of workflow files (workflow-v1.0.min.json beside this file, from
  GitHub's workflow parser; see README.md): every key, its type, the required keys, the allowed values, and
  in every `${{ }}` expression and every `if:` condition, the names and functions that GitHub allows at
  that place (a secret where none is available, say) and the number of each function's arguments;
- every `run:` block with shellcheck, in the shell it runs in (the runner's bash unless `shell:` says
  otherwise), each `${{ }}` standing in as a word of the same length;
- every script of this repository that a `run:` block starts (a path ending in .sh), with shellcheck.

Each fault is printed as "FILE:LINE: message"; the exit status is 1 when there is any.
"""
import json
import os
import re
import shutil
import subprocess
import sys

import yaml

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA_FILE = os.path.join(HERE, "workflow-v1.0.min.json")
ROOT = "workflow-root-strict"  # the definition GitHub's parser reads a workflow file with
# Step keys of a feature GitHub's parser accepts only behind a flag.
FLAGGED_STEP_KEYS = {"background", "wait", "wait-all", "cancel"}
# Functions every expression may call: name -> (fewest, most) arguments.
BUILT_IN_FUNCTIONS = {"contains": (2, 2), "endswith": (2, 2), "format": (1, 255), "fromjson": (1, 1),
                      "join": (1, 2), "startswith": (2, 2), "tojson": (1, 1)}
LITERALS = {"true", "false", "null", "nan", "infinity"}


class Fault(Exception):
    pass


# --- YAML, read as GitHub reads it (YAML 1.2: `on`, `yes` and `no` are strings) --------------------------

def plain_scalar(text):
    if text in ("", "~", "null", "Null", "NULL"):
        return None
    if text in ("true", "True", "TRUE"):
        return True
    if text in ("false", "False", "FALSE"):
        return False
    if re.fullmatch(r"[-+]?[0-9]+|0o[0-7]+|0x[0-9a-fA-F]+", text):
        return int(text, 0) if not re.fullmatch(r"[-+]?0[0-9]+", text) else int(text, 10)
    if re.fullmatch(r"[-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?|[-+]?\.(inf|Inf|INF)|\.(nan|NaN|NAN)",
                    text):
        return float(text.replace(".inf", "inf").replace(".Inf", "inf").replace(".INF", "inf")
                     .replace(".nan", "nan").replace(".NaN", "nan").replace(".NAN", "nan"))
    return text


def scalar_value(node):
    """The scalar's value: str, int, float, bool or None."""
    if node.style is None and not node.tag.endswith(":str"):
        return plain_scalar(node.value)
    return node.value


def line_of(node):
    return node.start_mark.line + 1


# --- GitHub's schema ------------------------------------------------------------------------------------

class Schema:
    KINDS = ("mapping", "sequence", "string", "null", "boolean", "number", "one-of", "allowed-values")

    def __init__(self, path):
        with open(path, encoding="utf-8") as f:
            self.definitions = dict(json.load(f)["definitions"])
        built_in = {
            "null": {"null": {}}, "boolean": {"boolean": {}}, "number": {"number": {}}, "string": {"string": {}},
            "sequence": {"sequence": {"item-type": "any"}},
            "mapping": {"mapping": {"loose-key-type": "string", "loose-value-type": "any"}},
            "any": {"one-of": ["null", "boolean", "number", "string", "sequence", "mapping"]},
        }
        for name, definition in built_in.items():
            self.definitions.setdefault(name, definition)
        # An allowed-values definition is a one-of of string constants, as GitHub's parser builds it.
        for name, definition in list(self.definitions.items()):
            if "allowed-values" in definition:
                nested = []
                for value in definition["allowed-values"]:
                    self.definitions[f"{name}-{value}"] = {"string": {"constant": value}}
                    nested.append(f"{name}-{value}")
                self.definitions[name] = dict(definition, **{"one-of": nested})
                del self.definitions[name]["allowed-values"]

    def get(self, name):
        if name not in self.definitions:
            raise Fault(f"the schema has no definition '{name}'")
        return self.definitions[name]

    @staticmethod
    def kind(definition):
        return next(k for k in Schema.KINDS if k in definition)

    def of_kind(self, name, kind):
        definition = self.get(name)
        if self.kind(definition) == kind:
            return [name]
        if self.kind(definition) == "one-of":
            return [n for n in definition["one-of"] if self.kind(self.get(n)) == kind]
        return []

    def scalars(self, name):
        definition = self.get(name)
        kind = self.kind(definition)
        if kind in ("null", "boolean", "number", "string"):
            return [name]
        if kind == "one-of":
            return [s for n in definition["one-of"] for s in self.scalars(n)]
        return []

    def matches(self, name, value):
        definition = self.get(name)
        kind = self.kind(definition)
        if kind == "null":
            return value is None
        if kind == "boolean":
            return isinstance(value, bool)
        if kind == "number":
            return isinstance(value, (int, float)) and not isinstance(value, bool)
        if not isinstance(value, str):
            return False
        string = definition["string"]
        if string.get("constant"):
            constant = string["constant"]
            return constant.upper() == value.upper() if string.get("ignore-case") else constant == value
        return bool(value) if string.get("require-non-empty") else True


class Place:
    """A definition as met while reading: its name, and the expression names and functions allowed there
    (those of the places around it and its own)."""

    def __init__(self, schema, name, outer=None):
        self.name = name
        context = list(outer.context) if outer else []
        for item in schema.get(name).get("context", []):
            if item.upper() not in (c.upper() for c in context):
                context.append(item)
        self.context = context


# --- Expressions ----------------------------------------------------------------------------------------

TOKEN = re.compile(r"\s+|'(?:[^']|'')*'|0x[0-9a-fA-F]+|[0-9]+(?:\.[0-9]*)?(?:[eE][-+]?[0-9]+)?|"
                   r"[A-Za-z_][A-Za-z0-9_-]*|==|!=|<=|>=|&&|\|\||[<>!().,\[\]*]")


def expression_fault(text, context):
    """Why `text` is not an expression GitHub accepts at a place with `context`, or None."""
    if not text.strip():
        return "an expression was expected"
    tokens = []
    at = 0
    while at < len(text):
        match = TOKEN.match(text, at)
        if not match:
            rest = text[at:]
            return "an unclosed string" if rest.startswith("'") else f"unexpected text '{rest[:20]}'"
        if not match.group().isspace():
            tokens.append(match.group())
        at = match.end()
    named = {c.upper() for c in context if "(" not in c}
    functions = {k.upper(): v for k, v in BUILT_IN_FUNCTIONS.items()}
    for item in context:
        if "(" in item:
            name, limits = item[:-1].split("(")
            low, high = limits.split(",")
            functions[name.upper()] = (int(low), 255 if high == "MAX" else int(high))
    depth = []
    for i, token in enumerate(tokens):
        if token in "([":
            depth.append((token, i))
        elif token in ")]":
            if not depth or depth[-1][0] != {")": "(", "]": "["}[token]:
                return f"an unexpected '{token}'"
            depth.pop()
        if not re.match(r"[A-Za-z_]", token) or (i > 0 and tokens[i - 1] == "."):
            continue
        if i + 1 < len(tokens) and tokens[i + 1] == "(":
            if token.upper() not in functions:
                return f"unrecognised function: '{token}'"
            low, high = functions[token.upper()]
            count = argument_count(tokens, i + 1)
            if not low <= count <= high:
                return f"'{token}' takes {low} to {high} arguments, not {count}"
        elif token.lower() not in LITERALS and token.upper() not in named:
            return f"unrecognised named value: '{token}' (allowed here: {', '.join(context) or 'none'})"
    if depth:
        return f"an unclosed '{depth[-1][0]}'"
    return None


def argument_count(tokens, opening):
    level = 0
    count = 0
    for token in tokens[opening:]:
        if token in "([":
            level += 1
            if level == 1:
                continue
        elif token in ")]":
            level -= 1
            if level == 0:
                return count
        if level == 1 and count == 0:
            count = 1
        if level == 1 and token == ",":
            count += 1
    return count


def expressions_in(text):
    """The `${{ }}` expressions in `text`, or a Fault for one that is not closed."""
    found = []
    at = text.find("${{")
    while at >= 0:
        i = at + 3
        in_string = False
        while i < len(text):
            if text[i] == "'":
                in_string = not in_string
            elif not in_string and text.startswith("}}", i):
                break
            i += 1
        else:
            raise Fault("an expression is not closed: '${{' without its '}}'")
        found.append(text[at + 3:i])
        at = text.find("${{", i + 2)
    return found


# --- The reader -----------------------------------------------------------------------------------------

class Reader:
    def __init__(self, schema, path):
        self.schema = schema
        self.path = path
        self.faults = []

    def fault(self, node, message):
        self.faults.append(f"{self.path}:{line_of(node)}: {message}")

    def read(self, node, place):
        if isinstance(node, yaml.ScalarNode):
            self.read_scalar(node, place)
        elif isinstance(node, yaml.SequenceNode):
            kinds = self.schema.of_kind(place.name, "sequence")
            if not kinds:
                self.fault(node, f"a sequence was not expected here ({place.name})")
                return
            items = Place(self.schema, self.schema.get(kinds[0])["sequence"]["item-type"], place)
            for item in node.value:
                self.read(item, items)
        else:
            kinds = self.schema.of_kind(place.name, "mapping")
            if not kinds:
                self.fault(node, f"a mapping was not expected here ({place.name})")
                return
            self.read_mapping(node, place, kinds)

    def read_scalar(self, node, place):
        value = scalar_value(node)
        if isinstance(value, str) and "${{" in value:
            try:
                expressions = expressions_in(value)
            except Fault as error:
                self.fault(node, str(error))
                return
            literal = len(expressions) == 1 and value.strip() == "${{" + expressions[0] + "}}" and \
                re.fullmatch(r"\s*'(?:[^']|'')*'\s*", expressions[0])
            if not literal:
                if not place.context:
                    self.fault(node, f"an expression is not allowed here ({place.name})")
                    return
                for expression in expressions:
                    problem = expression_fault(expression, place.context)
                    if problem:
                        self.fault(node, f"${{{{{expression}}}}}: {problem}")
                return
            value = expressions[0].strip()[1:-1].replace("''", "'")
        elif isinstance(value, str) and place.name.endswith(("-if", "-if-result")) and value.strip():
            # A condition is an expression even without ${{ }}.
            problem = expression_fault(value, place.context)
            if problem:
                self.fault(node, f"if: {value}: {problem}")
            return
        scalars = self.schema.scalars(place.name)
        if any(self.schema.matches(s, value) for s in scalars):
            return
        if not isinstance(value, str) and any(self.schema.matches(s, node.value) for s in scalars):
            return  # read as text, as GitHub does when the typed value fits nowhere
        self.fault(node, f"unexpected value '{node.value}' ({place.name})")

    def read_mapping(self, node, place, kinds):
        definitions = [self.schema.get(k)["mapping"] for k in kinds]
        if len(definitions) == 1 and not definitions[0].get("properties") and definitions[0].get("loose-key-type"):
            keys = Place(self.schema, definitions[0]["loose-key-type"], place)
            values = Place(self.schema, definitions[0]["loose-value-type"], place)
            seen = set()
            for key, value in node.value:
                if self.duplicate(key, seen):
                    continue
                if isinstance(scalar_value(key), str) and "${{" in key.value:
                    if not place.context:
                        self.fault(key, "an expression is not allowed here")
                    self.read(value, values)
                    continue
                self.read_scalar(key, keys)
                self.read(value, values)
            return
        loose = definitions[0] if definitions[0].get("loose-key-type") else None
        seen = set()
        expression_key = False
        for key, value in node.value:
            if not isinstance(key, yaml.ScalarNode):
                self.fault(key, "a key must be text")
                continue
            if "${{" in key.value:
                expression_key = True
                if not place.context:
                    self.fault(key, "an expression is not allowed here")
                self.read(value, Place(self.schema, "any", place))
                continue
            if self.duplicate(key, seen):
                continue
            name = key.value
            found = [d for d in definitions if name in d.get("properties", {})]
            if found and name not in FLAGGED_STEP_KEYS:
                definitions = found
                prop = found[0]["properties"][name]
                self.read(value, Place(self.schema, prop if isinstance(prop, str) else prop["type"], place))
            elif loose and name not in FLAGGED_STEP_KEYS:
                self.read_scalar(key, Place(self.schema, loose["loose-key-type"], place))
                self.read(value, Place(self.schema, loose["loose-value-type"], place))
            else:
                self.fault(key, f"unexpected key '{name}' ({place.name})")
        if len(definitions) > 1:
            self.fault(node, f"not enough keys to tell which of {', '.join(kinds)} this is")
        elif not expression_key:
            for name, prop in definitions[0].get("properties", {}).items():
                if isinstance(prop, dict) and prop.get("required") and name.upper() not in seen:
                    self.fault(node, f"required key missing: {name} ({place.name})")

    def duplicate(self, key, seen):
        upper = str(key.value).upper()
        if upper in seen:
            self.fault(key, f"'{key.value}' is already defined")
            return True
        seen.add(upper)
        return False


# --- Shell ----------------------------------------------------------------------------------------------

def run_blocks(document):
    """(line, shell, script) of every run: step, the shell by the step's, the job's or the workflow's
    defaults; bash, as the runners' default, where none is named."""
    def default_shell(mapping):
        for key, value in getattr(mapping, "value", []):
            if key.value == "defaults":
                for k, v in value.value:
                    if k.value == "run":
                        for kk, vv in v.value:
                            if kk.value == "shell":
                                return vv.value
        return None

    def child(mapping, name):
        for key, value in getattr(mapping, "value", []):
            if isinstance(key, yaml.ScalarNode) and key.value == name:
                return value
        return None

    blocks = []
    workflow_shell = default_shell(document) or "bash"
    jobs = child(document, "jobs")
    for _, job in getattr(jobs, "value", []):
        job_shell = default_shell(job) or workflow_shell
        for step in getattr(child(job, "steps"), "value", []):
            run = child(step, "run")
            if isinstance(run, yaml.ScalarNode):
                shell = child(step, "shell")
                # A block scalar's text starts on the line after its indicator.
                first = line_of(run) + (1 if run.style in ("|", ">") else 0)
                blocks.append((first, shell.value if shell is not None else job_shell, run.value))
    return blocks


def shell_of(name):
    word = name.split()[0] if name.strip() else "bash"
    word = os.path.basename(word)
    return word if word in ("bash", "sh", "dash", "ksh") else None


def shellcheck(shell, text, label, first_line, faults):
    result = subprocess.run(["shellcheck", "--norc", "--format=gcc", f"--shell={shell}", "-"], input=text,
                            capture_output=True, text=True)
    if result.returncode not in (0, 1):
        faults.append(f"{label}: shellcheck failed: {result.stderr.strip()}")
        return
    for line in result.stdout.splitlines():
        match = re.match(r"-:(\d+):(\d+): (.*)", line)
        if match:
            faults.append(f"{label}:{first_line + int(match.group(1)) - 1}: {match.group(3)}")


def check_shell(path, document, repository, faults):
    scripts = []
    for first, shell_name, script in run_blocks(document):
        shell = shell_of(shell_name)
        if not shell:
            continue  # pwsh, python and the like: not shell
        # An expression is replaced by the runner before the shell sees it: a word of the same length here.
        words = re.sub(r"\$\{\{.*?\}\}", lambda m: "_" * len(m.group()), script, flags=re.S)
        shellcheck(shell, words, path, first, faults)
        for script_path in re.findall(r"(?<![\w/.-])((?:\./)?[\w.-]+(?:/[\w.-]+)+\.sh)\b", script):
            full = os.path.normpath(os.path.join(repository, script_path))
            if os.path.isfile(full) and full not in scripts:
                scripts.append(full)
    for script in scripts:
        with open(script, encoding="utf-8") as f:
            text = f.read()
        first = text.splitlines()[0] if text else ""
        shell = shell_of(first[2:].replace("/usr/bin/env ", "")) if first.startswith("#!") else "bash"
        shellcheck(shell or "bash", text, os.path.relpath(script, repository), 1, faults)


def check(path, schema, repository):
    faults = []
    with open(path, encoding="utf-8") as f:
        text = f.read()
    try:
        document = yaml.compose(text, Loader=yaml.SafeLoader)
    except yaml.YAMLError as error:
        return [f"{path}: not YAML: {error}"]
    if document is None:
        return [f"{path}: empty"]
    reader = Reader(schema, path)
    reader.read(document, Place(schema, ROOT))
    faults += reader.faults
    check_shell(path, document, repository, faults)
    return faults


def main(argv):
    if not shutil.which("shellcheck"):
        print("check_workflow: shellcheck is not installed (Debian's shellcheck package)")
        return 2
    schema = Schema(SCHEMA_FILE)
    repository = os.getcwd()
    if argv[:1] == ["--faulty"]:
        directory = argv[1]
        files = sorted(f for f in os.listdir(directory) if f.endswith(".yml"))
        if not files:
            print(f"check_workflow: no *.yml in {directory}")
            return 2
        missed = []
        for name in files:
            faults = check(os.path.join(directory, name), schema, repository)
            if faults:
                print(f"ok   {name} ({faults[0]})")
            else:
                print(f"FAIL {name}: the fault was not reported")
                missed.append(name)
        return 1 if missed else 0
    faults = []
    for path in argv:
        found = check(path, schema, repository)
        faults += found
        print(f"{'FAIL' if found else 'ok  '} {path}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
