# Platform resources, installation and installers of the tallywick program.
# Included once from the top-level CMakeLists.txt after the tallywick target.
#
#   Windows: version information, manifest and icon compiled into the .exe.
#   macOS:   Info.plist, icon and file-type declaration of Tallywick.app.
#   Linux:   bin/tallywick, desktop entry, hicolor icons, AppStream metainfo;
#            CPack builds a .deb (and a .tar.gz).

include(GNUInstallDirs)

set(TALLYWICK_APP_ID "com.brennocksoftware.tallywick")
set(TALLYWICK_RESOURCES "${CMAKE_CURRENT_SOURCE_DIR}/resources")
set(TALLYWICK_ICON_SIZES 16 24 32 48 64 128 256)

# Window icon at run time (X11 and Wayland show it in title bars and task
# switchers; Windows and macOS take the same artwork from the .exe / bundle).
set(_tallywick_icon_files "")
foreach(size IN LISTS TALLYWICK_ICON_SIZES)
  list(APPEND _tallywick_icon_files "resources/icons/tallywick-${size}.png")
endforeach()
qt_add_resources(tallywick tallywick_icons
  PREFIX "/icons"
  BASE "resources/icons"
  FILES ${_tallywick_icon_files})

# Info.plist: configured on every platform so the checks can read the exact
# file the macOS bundle gets.
if(APPLE)
  set(TALLYWICK_BUNDLE_EXECUTABLE "${TALLYWICK_EXE}")
else()
  set(TALLYWICK_BUNDLE_EXECUTABLE "Tallywick")  # the program's name in the macOS build
endif()
set(TALLYWICK_BUNDLE_NAME "Tallywick")
set(TALLYWICK_SHORT_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
set(TALLYWICK_BUNDLE_VERSION "${PROJECT_VERSION}")
if(CMAKE_OSX_DEPLOYMENT_TARGET)
  set(TALLYWICK_MACOS_MINIMUM "${CMAKE_OSX_DEPLOYMENT_TARGET}")
else()
  set(TALLYWICK_MACOS_MINIMUM "10.14")  # oldest macOS that Qt 6.4 runs on
endif()
configure_file("${TALLYWICK_RESOURCES}/macos/Info.plist.in"
               "${CMAKE_BINARY_DIR}/packaging/Info.plist" @ONLY)

if(WIN32)
  target_sources(tallywick PRIVATE "${TALLYWICK_RESOURCES}/windows/tallywick.rc")
  # The .rc names the manifest and icon beside it; rc.exe and windres look
  # for them on the include path, and a change to either rebuilds the .rc.
  set_source_files_properties("${TALLYWICK_RESOURCES}/windows/tallywick.rc" PROPERTIES
    INCLUDE_DIRECTORIES "${TALLYWICK_RESOURCES}/windows"
    OBJECT_DEPENDS "${TALLYWICK_RESOURCES}/windows/tallywick.manifest;${TALLYWICK_RESOURCES}/windows/tallywick.ico")
  if(MSVC)
    # The manifest comes from the .rc; the linker must not add its own.
    target_link_options(tallywick PRIVATE /MANIFEST:NO)
  endif()
  install(TARGETS tallywick tallywick-cli RUNTIME DESTINATION .)
elseif(APPLE)
  set(_icns "${TALLYWICK_RESOURCES}/macos/Tallywick.icns")
  target_sources(tallywick PRIVATE "${_icns}")
  set_source_files_properties("${_icns}" PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  set_target_properties(tallywick PROPERTIES
    MACOSX_BUNDLE ON
    MACOSX_BUNDLE_INFO_PLIST "${CMAKE_BINARY_DIR}/packaging/Info.plist"
    MACOSX_BUNDLE_GUI_IDENTIFIER "${TALLYWICK_APP_ID}"
    XCODE_ATTRIBUTE_PRODUCT_BUNDLE_IDENTIFIER "${TALLYWICK_APP_ID}")
  install(TARGETS tallywick BUNDLE DESTINATION .)
else()
  # Two packages: the window (tallywick) and the command line
  # (tallywick-cli), which needs no Qt.
  install(TARGETS tallywick RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT window)
  install(TARGETS tallywick-cli RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT cli)
  install(FILES "${TALLYWICK_RESOURCES}/linux/${TALLYWICK_APP_ID}.desktop"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/applications" COMPONENT window)
  install(FILES "${TALLYWICK_RESOURCES}/linux/${TALLYWICK_APP_ID}.metainfo.xml"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo" COMPONENT window)
  foreach(size IN LISTS TALLYWICK_ICON_SIZES)
    install(FILES "${TALLYWICK_RESOURCES}/icons/tallywick-${size}.png"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
            RENAME "${TALLYWICK_APP_ID}.png" COMPONENT window)
  endforeach()
  install(FILES "${TALLYWICK_RESOURCES}/tallywick.svg"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
          RENAME "${TALLYWICK_APP_ID}.svg" COMPONENT window)
  # Manual pages, and each package's changelog and copyright, where Debian
  # looks for them; pages and changelog compressed as Debian wants (gzip -9n:
  # best compression, no name or time stamp, so the bytes never vary).
  set(_compressed "")
  foreach(source IN ITEMS docs/man/tallywick.1 docs/man/tallywick-cli.1 resources/linux/debian/changelog)
    get_filename_component(_name "${source}" NAME)
    set(_out "${CMAKE_BINARY_DIR}/packaging/${_name}")
    add_custom_command(OUTPUT "${_out}.gz"
      COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_CURRENT_SOURCE_DIR}/${source}" "${_out}"
      COMMAND gzip -9nf "${_out}"
      DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${source}"
      VERBATIM)
    list(APPEND _compressed "${_out}.gz")
  endforeach()
  add_custom_target(tallywick_compressed_docs ALL DEPENDS ${_compressed})
  install(FILES "${CMAKE_BINARY_DIR}/packaging/tallywick.1.gz"
          DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT window)
  install(FILES "${CMAKE_BINARY_DIR}/packaging/tallywick-cli.1.gz"
          DESTINATION "${CMAKE_INSTALL_MANDIR}/man1" COMPONENT cli)
  install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" "${TALLYWICK_RESOURCES}/linux/debian/copyright"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tallywick" COMPONENT window)
  install(FILES "${CMAKE_BINARY_DIR}/packaging/changelog.gz" "${TALLYWICK_RESOURCES}/linux/debian/copyright"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/tallywick-cli" COMPONENT cli)
  if(TALLYWICK_STATIC_CLI)
    install(FILES "${TALLYWICK_RESOURCES}/linux/debian/lintian-overrides"
            DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides" RENAME tallywick-cli COMPONENT cli)
  endif()
endif()

# Installers.
set(CPACK_PACKAGE_NAME "Tallywick")
set(CPACK_PACKAGE_VENDOR "Brennock Software")
# Installers carry the three-part version (1.0.0); the Windows version
# resource keeps its four-part form.
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
if(WIN32 OR APPLE)
  # The Debian packages give each its own synopsis, as the first line of
  # their descriptions below.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Counts the lines of code of Xojo projects")
endif()
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Tallywick")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/build-.*/")
if(WIN32)
  set(CPACK_GENERATOR "ZIP")
elseif(APPLE)
  set(CPACK_GENERATOR "DragNDrop")
else()
  set(CPACK_GENERATOR "DEB;TGZ")
  set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL window cli)
  set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME "tallywick")
  set(CPACK_DEBIAN_CLI_PACKAGE_NAME "tallywick-cli")
  set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Brennock Software <support@tallywick.example.com>")
  set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
  set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tallywick.example.com")
  # Each package's synopsis (its first line), then its long text.
  string(CONCAT CPACK_DEBIAN_WINDOW_DESCRIPTION
    "Counts the lines of code of Xojo projects\n"
    "Tallywick counts the lines of source code of a Xojo project kept in text\n"
    "project format. It walks the chosen project folder, sorts every line of\n"
    "every project file into blank, comment, structural or code, and lists\n"
    "code, comment and total lines per file with a total and a summary. The\n"
    "results can be saved as a column-aligned plain-text report.\n"
    "\n"
    "Insights shows where a project's code really is: method code against\n"
    "layout and metadata, and every member with its lines and complexity.\n"
    "The command line is in the package tallywick-cli.")
  string(CONCAT CPACK_DEBIAN_CLI_DESCRIPTION
    "Counts the lines of code of Xojo projects, for scripts and CI\n"
    "tallywick-cli counts the lines of source code of Xojo projects kept in\n"
    "text project format exactly as the Tallywick window does, and prints the\n"
    "report as text, CSV, JSON or Markdown: with exclusions, subtotals by\n"
    "folder, project or extension, a comparison with an earlier run, lines\n"
    "by category and the members of every file.\n"
    "\n"
    "It is one program that needs no Qt; the window is in the package\n"
    "tallywick.")
  # The window depends on the Qt 6 run-time libraries, worked out by
  # dpkg-shlibdeps; the command line is one static program.
  set(CPACK_DEBIAN_WINDOW_PACKAGE_SHLIBDEPS ON)
  if(NOT TALLYWICK_STATIC_CLI)
    set(CPACK_DEBIAN_CLI_PACKAGE_SHLIBDEPS ON)
  endif()
endif()
include(CPack)
