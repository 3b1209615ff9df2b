# Shared by the build and test scripts (sourced, not run): the job count, the
# compiler cache and a configure step that runs once per build folder.
#
# Build folders, one per purpose:
#   build/        everyday build: the programs, tests and benchmarks (RelWithDebInfo)
#   build-asan/   core, GUI library and tests under AddressSanitizer and UBSan
#   build-fuzz/   the counting fuzzer only (clang, libFuzzer)
#   build-release/ hand-made release builds and packages (README)
#   build-noqt/   the core and the command line as built without Qt, with their tests

TALLYWICK_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# ccache keyed for this clone: paths under the clone root are hashed relative
# to it, so a fresh clone in another folder reuses the objects of an earlier
# one; anything that embeds an absolute path (such as the test data folder)
# still differs and is compiled anew. The cache lives in the user's cache
# folder unless CCACHE_DIR says otherwise.
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=$TALLYWICK_ROOT
  export CCACHE_NOHASHDIR=true
  export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tallywick/ccache}
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-3G}
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
else
  launcher=()
fi

# configure DIR [cmake arguments...]
# Configures DIR with Ninja unless it was last configured with exactly these
# arguments. A folder made by hand keeps its build (CMake only updates the
# options); one made with another generator starts over.
configure() {
  local dir=$1; shift
  local args=(-G Ninja "${launcher[@]}" "$@")
  local want="${CC:-} ${CXX:-} ${args[*]}"
  if [[ -f "$dir/CMakeCache.txt" && "$(cat "$dir/.configured-with" 2>/dev/null)" == "$want" ]]; then
    return 0
  fi
  if [[ -f "$dir/CMakeCache.txt" ]] && ! grep -qx 'CMAKE_GENERATOR:INTERNAL=Ninja' "$dir/CMakeCache.txt"; then
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
  cmake -S "$TALLYWICK_ROOT" -B "$dir" "${args[@]}"
  printf '%s' "$want" >"$dir/.configured-with"
}
