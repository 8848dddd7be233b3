# The executable's own resources.
#
# icon/app-icon.svg is rendered to six PNG sizes. On Windows they would reach
# the window from the icon group in the .res; here they are embedded as an
# asset tree that app_icon.cpp registers with the shell. app.rc (manifest,
# version block, icon) is compiled with the mingw resource compiler into
# resources/app.res, the file a Windows build links in.

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(WINDRES x86_64-w64-mingw32-windres REQUIRED)
find_program(C_PREPROCESSOR cpp REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(APP_ICON_SOURCE ${PROJECT_SOURCE_DIR}/icon/app-icon.svg)
set(RESOURCES_DIR ${PROJECT_BINARY_DIR}/resources)
set(APP_ICON_DIR ${RESOURCES_DIR}/icon)   # holds the six PNGs and nothing else
set(WINDOWS_RESOURCES_FILE ${RESOURCES_DIR}/app.res)

# Largest first: the order of the icon file's directory and the icon group.
set(APP_ICON_SIZES 256 128 64 48 32 16)
set(app_icon_pngs)
foreach(size IN LISTS APP_ICON_SIZES)
  set(png ${APP_ICON_DIR}/app-icon-${size}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${APP_ICON_DIR}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --format=png --output=${png} ${APP_ICON_SOURCE}
    DEPENDS ${APP_ICON_SOURCE}
    COMMENT "Rendering the ${size} px application icon"
    VERBATIM)
  list(APPEND app_icon_pngs ${png})
endforeach()

# The window's icon on this platform: the same PNGs, as a tree for app_icon.cpp.
embed_asset_tree(app_icon_images GENERATED
  DIRECTORY ${APP_ICON_DIR}
  TREE_PATH icon
  FUNCTION appIconImages
  DEPENDS ${app_icon_pngs})

add_custom_command(
  OUTPUT ${RESOURCES_DIR}/app.ico
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/icon/pack_ico.py ${RESOURCES_DIR}/app.ico ${app_icon_pngs}
  DEPENDS ${PROJECT_SOURCE_DIR}/icon/pack_ico.py ${app_icon_pngs}
  COMMENT "Packing the application icon"
  VERBATIM)

# Without the mingw compiler driver windres runs plain cpp; -P keeps line
# markers out of what it parses. Files named in app.rc are found through -I.
add_custom_command(
  OUTPUT ${WINDOWS_RESOURCES_FILE}
  COMMAND ${WINDRES} --preprocessor=${C_PREPROCESSOR} --preprocessor-arg=-P
          -I ${RESOURCES_DIR} -I ${PROJECT_SOURCE_DIR}
          -i ${PROJECT_SOURCE_DIR}/app.rc -O res -o ${WINDOWS_RESOURCES_FILE}
  DEPENDS ${PROJECT_SOURCE_DIR}/app.rc ${PROJECT_SOURCE_DIR}/app.manifest ${RESOURCES_DIR}/app.ico
  WORKING_DIRECTORY ${RESOURCES_DIR}
  COMMENT "Compiling the Windows resources"
  VERBATIM)
add_custom_target(windows_resources ALL DEPENDS ${WINDOWS_RESOURCES_FILE})
