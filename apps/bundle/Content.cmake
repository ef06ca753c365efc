# Builds content source folders into ${PROJECT_BINARY_DIR}/content/<name> with brix-bundle, as
# part of the build; tests and the player read them from there.
function(brix_content name src)
  cmake_parse_arguments(C "" "PLATFORMS" "DEPENDS" ${ARGN})
  if(NOT C_PLATFORMS)
    set(C_PLATFORMS Android)
  endif()
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS ${src}/*)
  set(out ${PROJECT_BINARY_DIR}/content/${name})
  set(stamp ${out}/data/Bundles/version.json)
  add_custom_command(OUTPUT ${stamp}
    COMMAND brix-bundle build ${src} ${out} --platform ${C_PLATFORMS}
    DEPENDS brix-bundle ${inputs} ${C_DEPENDS}
    COMMENT "Building content ${name}"
    VERBATIM)
  add_custom_target(content_${name} ALL DEPENDS ${stamp})
endfunction()

# The test programs that read built content wait for it.
function(brix_content_test_deps)
  foreach(t tests_resources tests_resources_it tests_update_it tests_core_it tests_script tests_script_it bench_assets bench_update)
    if(TARGET ${t})
      add_dependencies(${t} content_fixtures)
      if(TARGET content_demo)
        add_dependencies(${t} content_demo)
      endif()
    endif()
  endforeach()
endfunction()

if(TARGET brix-bundle)
  brix_content(fixtures ${PROJECT_SOURCE_DIR}/content/fixtures)
  if(EXISTS ${PROJECT_SOURCE_DIR}/content/demo/content.json)
    # The demo's Chinese texts use the system's WenQuanYi Micro Hei (Debian fonts-wqy-microhei),
    # staged with a copy of the demo source instead of being kept in the tree.
    set(cjk /usr/share/fonts/truetype/wqy/wqy-microhei.ttc)
    if(EXISTS ${cjk})
      set(staged ${PROJECT_BINARY_DIR}/content-src/demo)
      file(GLOB_RECURSE demo_inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/content/demo/*)
      add_custom_command(OUTPUT ${staged}/content.json
        COMMAND ${CMAKE_COMMAND} -E rm -rf ${staged}
        COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/content/demo ${staged}
        COMMAND ${CMAKE_COMMAND} -E copy ${cjk} ${staged}/Fonts/WenQuanYiMicroHei.ttc
        DEPENDS ${demo_inputs} ${cjk}
        COMMENT "Staging the demo content with its CJK font"
        VERBATIM)
      brix_content(demo ${staged} DEPENDS ${staged}/content.json PLATFORMS Android,iOS)
    else()
      brix_content(demo ${PROJECT_SOURCE_DIR}/content/demo PLATFORMS Android,iOS)
    endif()
  endif()
  cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL brix_content_test_deps)
endif()
