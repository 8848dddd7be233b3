#!/usr/bin/env bash
# Builds a small project that embeds two folders with embed_asset_tree: one
# written during the build (GENERATED), one kept as it is (static). Checks that
# each edit reaches the executable, and that a rebuild with nothing changed
# touches neither the generated source nor the executable.
#   embed_rebuild_test.sh <repository root> <work folder> [cmake]
set -euo pipefail
repo=$1
work=$2
cmake=${3:-cmake}
rm -rf "$work"
mkdir -p "$work/src/input" "$work/src/fixed"

cat >"$work/src/CMakeLists.txt" <<EOF
cmake_minimum_required(VERSION 3.25)
project(embed_check CXX)
set(CMAKE_CXX_STANDARD 20)
find_package(nlohmann_json 3.10 REQUIRED)
# The generated sources need only the tree type from the shell's header.
add_library(shell_core INTERFACE)
target_include_directories(shell_core INTERFACE $repo/shell/include)
target_link_libraries(shell_core INTERFACE nlohmann_json::nlohmann_json)
include($repo/cmake/embed_tree.cmake)

# Stands in for the page build: writes dist/ afresh from input/.
file(GLOB inputs CONFIGURE_DEPENDS \${CMAKE_SOURCE_DIR}/input/*)
set(dist \${CMAKE_BINARY_DIR}/dist)
add_custom_command(OUTPUT \${CMAKE_BINARY_DIR}/dist.stamp
  COMMAND \${CMAKE_COMMAND} -E rm -rf \${dist}
  COMMAND \${CMAKE_COMMAND} -E copy_directory \${CMAKE_SOURCE_DIR}/input \${dist}/files
  COMMAND \${CMAKE_COMMAND} -E touch \${CMAKE_BINARY_DIR}/dist.stamp
  DEPENDS \${inputs})
embed_asset_tree(built_tree DIRECTORY \${dist} TREE_PATH out/dist FUNCTION builtTree
  DEPENDS \${CMAKE_BINARY_DIR}/dist.stamp GENERATED)
embed_asset_tree(fixed_tree DIRECTORY fixed TREE_PATH fixed FUNCTION fixedTree)

add_executable(show show.cpp)
target_link_libraries(show PRIVATE built_tree fixed_tree)
EOF

cat >"$work/src/show.cpp" <<'EOF'
#include <cstdio>
#include "built_tree.h"
#include "fixed_tree.h"
int main() {
    for (const shell::AssetTree* tree : {&builtTree(), &fixedTree()})
        for (const auto& file : tree->files)
            std::printf("%.*s=%.*s|\n", int(file.path.size()), file.path.data(), int(file.bytes.size()),
                        file.bytes.data());
}
EOF

printf 'one' >"$work/src/input/a.txt"
printf '' >"$work/src/input/empty.txt"
printf 'fixed one' >"$work/src/fixed/f.txt"

build=$work/build
fail() { echo "FAIL: $*" >&2; exit 1; }
build() { "$cmake" --build "$build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; fail "build failed"; }; }
expect_output() {
    local got
    got=$("$build/show")
    [[ $got == "$1" ]] || fail "expected output:"$'\n'"$1"$'\n'"got:"$'\n'"$got"
}
stamp() { stat -c "%n %y" "$build/show" "$build/built_tree/built_tree.cpp" "$build/fixed_tree/fixed_tree.cpp"; }

"$cmake" -S "$work/src" -B "$build" -G Ninja >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; fail "configure failed"; }
build
expect_output "out/dist/files/a.txt=one|
out/dist/files/empty.txt=|
fixed/f.txt=fixed one|"

# Nothing changed: the folder is read again, but nothing is rewritten or relinked.
before=$(stamp)
sleep 1.1
build
[[ $(stamp) == "$before" ]] || fail "an unchanged folder rebuilt something"

# An edit of the same length, a new file unknown at configure time, an edit of a static file.
printf 'two' >"$work/src/input/a.txt"
printf 'new' >"$work/src/input/b.txt"
printf 'fixed two' >"$work/src/fixed/f.txt"
build
expect_output "out/dist/files/a.txt=two|
out/dist/files/b.txt=new|
out/dist/files/empty.txt=|
fixed/f.txt=fixed two|"

# A file added to the static folder.
printf 'added' >"$work/src/fixed/g.txt"
build
expect_output "out/dist/files/a.txt=two|
out/dist/files/b.txt=new|
out/dist/files/empty.txt=|
fixed/f.txt=fixed two|
fixed/g.txt=added|"

echo "embed_asset_tree rebuilds what changed and only that"
