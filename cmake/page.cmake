# The viewer page: `npm run build` in frontend/ writes frontend/dist, which is
# embedded as the asset tree the shell serves. The dependencies come from
# scripts/install-deps.sh (npm ci).

find_program(NPM npm REQUIRED)

set(PAGE_DIR ${PROJECT_SOURCE_DIR}/frontend)
set(PAGE_DIST ${PAGE_DIR}/dist)
set(PAGE_STAMP ${PROJECT_BINARY_DIR}/page/build.stamp)

file(GLOB_RECURSE page_sources CONFIGURE_DEPENDS ${PAGE_DIR}/src/*)

# index.html is an output too, so that a removed dist/ is built again.
add_custom_command(
  OUTPUT ${PAGE_STAMP} ${PAGE_DIST}/index.html
  COMMAND ${NPM} run --silent build
  COMMAND ${CMAKE_COMMAND} -E touch ${PAGE_STAMP}
  DEPENDS ${page_sources}
          ${PAGE_DIR}/index.html
          ${PAGE_DIR}/package.json
          ${PAGE_DIR}/package-lock.json
          ${PAGE_DIR}/vite.config.js
  WORKING_DIRECTORY ${PAGE_DIR}
  COMMENT "Building the page"
  VERBATIM)

# GENERATED: the hashed file names are known only after the page build.
embed_asset_tree(page_tree GENERATED
  DIRECTORY ${PAGE_DIST}
  TREE_PATH frontend/dist
  FUNCTION pageTree
  DEPENDS ${PAGE_STAMP})
