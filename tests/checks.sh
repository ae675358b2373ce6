# Shared by the shell-script tests: counts checks and reports the failed ones.
passed=0
failed=0

check() {  # name expected actual
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %s\n  expected: [%s]\n  actual:   [%s]\n' "$1" "$2" "$3"
  fi
}

# Counts a failure that no comparison shows.
fail() {  # message
  failed=$((failed + 1))
  echo "FAIL: $1"
}

# Prints the tally under `name`; the status says whether every check passed.
report() {  # name
  echo "$1: $passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
