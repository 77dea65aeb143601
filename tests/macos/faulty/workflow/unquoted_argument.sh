#!/usr/bin/env bash
# Started by script_with_a_fault.yml: its argument splits at spaces.
set -euo pipefail
ls $1
