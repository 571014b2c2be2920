# The Material icon fonts, copied from their packages into the app's resources under
# :/tarnel/fonts/ (never committed). Filled: Debian's fonts-material-design-icons-iconfont.
# Outlined: the npm package material-icons, fetched by scripts/setup into build/icon-fonts/ as
# TrueType (named for its format, so that trees configured for the WOFF2 take the new file).
set(TARNEL_ICON_FONT_FILLED
    /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf
    CACHE FILEPATH "Filled Material icon font")
set(TARNEL_ICON_FONT_OUTLINED_TTF ${PROJECT_SOURCE_DIR}/build/icon-fonts/material-icons-outlined.ttf
    CACHE FILEPATH "Outlined Material icon font")

set(_font_dir ${CMAKE_CURRENT_BINARY_DIR}/fonts)
set(_fonts)
foreach(font IN ITEMS ${TARNEL_ICON_FONT_FILLED} ${TARNEL_ICON_FONT_OUTLINED_TTF})
  if(EXISTS ${font})
    get_filename_component(_name ${font} NAME)
    configure_file(${font} ${_font_dir}/${_name} COPYONLY)
    list(APPEND _fonts ${_font_dir}/${_name})
  else()
    message(WARNING "Icon font ${font} not found (run scripts/setup); icons fall back to the filled set")
  endif()
endforeach()
if(_fonts)
  qt_add_resources(app app_fonts PREFIX /tarnel/fonts BASE ${_font_dir} FILES ${_fonts})
endif()
