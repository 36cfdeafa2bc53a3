#!/usr/bin/env bash
# `./drelix render` on a copy of the tiny tree: a build that fails prints the
# compiler's errors and renders nothing; a build that succeeds says in one line
# that it builds, keeps the compiler's lines to itself and runs the program;
# an up-to-date build says nothing at all.
#   render_build_output.sh DRELIX_SCRIPT TINY_TREE
set -uo pipefail
script="$1" fixture="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

failures=0
expect() { # what, command...
  local what="$1"; shift
  if "$@"; then return 0; fi
  echo "FAILED: $what"
  echo "--- output of ./drelix render ---"; echo "$output"; echo "---"
  failures=$((failures + 1))
}
has() { grep -qF -- "$1" <<<"$output"; }
lacks() { ! has "$1"; }

# A copy of the tiny tree with the given file as drelix-render's source.
make_tree() { # folder, render source
  mkdir -p "$1"
  cp "$script" "$1/drelix"
  cp "$fixture/CMakeLists.txt" "$fixture/plugin.cpp" "$1/"
  cp "$fixture/$2" "$1/render.cpp"
}

render() { # folder
  status=0
  output="$(cd "$1" && ./drelix render --frames 3 2>&1)" || status=$?
}

make_tree "$work/broken" render_broken.cpp
render "$work/broken"
expect "a failed build exits non-zero" test "$status" -ne 0
expect "a failed build prints the compiler's error" has "frames_never_declared"
expect "a failed build names the file" has "render.cpp"
expect "a failed build renders nothing" lacks "tiny render"

make_tree "$work/working" render.cpp
render "$work/working"
expect "a good build exits with the render's status" test "$status" -eq 0
expect "a good build says that it builds" has "[drelix] building drelix-render (release)"
expect "a good build keeps the compiler's lines to itself" lacks "Building CXX object"
expect "a good build runs the render with its arguments" has "tiny render: --frames 3"

render "$work/working"
expect "an up-to-date build says nothing" lacks "[drelix] building"
expect "an up-to-date build still renders" has "tiny render: --frames 3"

[ "$failures" -eq 0 ] && echo "every check passed"
exit "$((failures > 0))"
