#!/bin/sh
# check_test_names.sh TEST-EXECUTABLE...: fails when any listed test name
# or parameter shows raw object bytes or characters that are not printable.
# ORMEL_TEST_EMULATOR runs them where they do not run natively (wine).
status=0
for test in "$@"; do
  if ! listing=$(${ORMEL_TEST_EMULATOR:-} "$test" --gtest_list_tests); then
    echo "$test: cannot list its tests"
    status=1
    continue
  fi
  bad=$(printf '%s\n' "$listing" | LC_ALL=C grep -n -e '-byte object <' -e '[^[:print:][:space:]]')
  if [ -n "$bad" ]; then
    echo "$test lists unreadable names:"
    printf '%s\n' "$bad"
    status=1
  fi
done
exit $status
