# The two ends of a test script, sourced by each: fail says FAIL and why on
# standard error and ends with exit code 1; skip says why the test cannot
# run here and ends with 77, which CTest counts as a skip.
fail() {
  printf 'FAIL: %s\n' "$*" >&2
  exit 1
}
skip() {
  echo "$*"
  exit 77
}
