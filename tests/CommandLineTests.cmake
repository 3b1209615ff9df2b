# The command line's tests that need nothing but the command line, a shell,
# git and Python: included by the tests of the whole program and by a build
# without Qt (which has only the core, the command line and these).
# The manual pages render without a single groff warning (any output on
# standard error fails the test).
find_program(TALLYWICK_GROFF groff)
if(TALLYWICK_GROFF)
  foreach(page tallywick.1 tallywick-cli.1)
    add_test(NAME man_page_${page}
      COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8
              sh -c "out=$(\"$0\" -man -Tutf8 -ww -z \"$1\" 2>&1) && test -z \"$out\" || { echo \"$out\"; exit 1; }"
              ${TALLYWICK_GROFF} ${PROJECT_SOURCE_DIR}/docs/man/${page})
  endforeach()
endif()

# The README's command-line examples are the program's real output.
find_package(Python3 COMPONENTS Interpreter)
if(Python3_FOUND)
  add_test(NAME readme_examples
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/docs/check_readme_examples.py
      ${PROJECT_SOURCE_DIR}/README.md $<TARGET_FILE:tallywick-cli> ${PROJECT_SOURCE_DIR}/docs/example/MyProject)
  set_tests_properties(readme_examples PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" TIMEOUT 60)
endif()

# Projects in XML and binary format count as their text-format twins.
if(Python3_FOUND)
  add_test(NAME format_twins
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/formats/check_twins.py
      $<TARGET_FILE:tallywick-cli> ${PROJECT_SOURCE_DIR}/tests/data/formats)
  set_tests_properties(format_twins PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" TIMEOUT 120)
endif()

# The CI comparison script in real git repositories, full and shallow.
find_program(TALLYWICK_GIT git)
find_program(TALLYWICK_BASH bash)
if(UNIX AND TALLYWICK_GIT AND TALLYWICK_BASH)
  add_test(NAME ci_compare
    COMMAND ${TALLYWICK_BASH} ${PROJECT_SOURCE_DIR}/tests/ci/test_ci_compare.sh
      ${PROJECT_SOURCE_DIR}/scripts/ci-compare.sh $<TARGET_FILE:tallywick-cli>)
  set_tests_properties(ci_compare PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" TIMEOUT 120)
endif()
# The review a pull request gets: gates, annotations, SARIF, outputs.
if(UNIX AND TALLYWICK_GIT AND TALLYWICK_BASH AND Python3_Interpreter_FOUND)
  add_test(NAME ci_review
    COMMAND ${TALLYWICK_BASH} ${PROJECT_SOURCE_DIR}/tests/ci/test_ci_review.sh
      ${PROJECT_SOURCE_DIR}/scripts/ci-compare.sh $<TARGET_FILE:tallywick-cli> ${PROJECT_SOURCE_DIR}/bench/gen_history.py)
  set_tests_properties(ci_review PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" TIMEOUT 300)
  # The action's own steps, as action.yml gives them, against a stand-in for github.com.
  add_test(NAME github_action
    COMMAND ${TALLYWICK_BASH} ${PROJECT_SOURCE_DIR}/tests/ci/test_action.sh ${PROJECT_SOURCE_DIR} $<TARGET_FILE:tallywick-cli>)
  set_tests_properties(github_action PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" TIMEOUT 300)
endif()

# The command line's release archive, run in an empty root.
if(TALLYWICK_STATIC_CLI AND TALLYWICK_BASH)
  add_test(NAME cli_archive
    COMMAND ${TALLYWICK_BASH} ${PROJECT_SOURCE_DIR}/tests/release/test_cli_archive.sh
      ${PROJECT_SOURCE_DIR}/scripts/cli-archive.sh $<TARGET_FILE:tallywick-cli>
      ${PROJECT_SOURCE_DIR}/docs/example/MyProject ${PROJECT_SOURCE_DIR}/tests/data/fixtures)
  set_tests_properties(cli_archive PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" TIMEOUT 120
    SKIP_RETURN_CODE 77)
endif()

# --history against every commit's checkout of a generated repository.
find_package(Python3 COMPONENTS Interpreter)
if(UNIX AND TALLYWICK_GIT AND TALLYWICK_BASH AND Python3_Interpreter_FOUND)
  add_test(NAME history
    COMMAND ${TALLYWICK_BASH} ${PROJECT_SOURCE_DIR}/tests/history/test_history.sh
      $<TARGET_FILE:tallywick-cli> ${PROJECT_SOURCE_DIR}/bench/gen_history.py)
  set_tests_properties(history PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" TIMEOUT 300)
endif()
if(UNIX AND TALLYWICK_GIT AND TALLYWICK_BASH AND Python3_Interpreter_FOUND)
  add_test(NAME hotspots
    COMMAND ${TALLYWICK_BASH} ${PROJECT_SOURCE_DIR}/tests/history/test_hotspots.sh $<TARGET_FILE:tallywick-cli>)
  set_tests_properties(hotspots PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" TIMEOUT 120)
  # History and hotspots of projects kept in XML and binary format.
  add_test(NAME history_formats
    COMMAND ${TALLYWICK_BASH} ${PROJECT_SOURCE_DIR}/tests/history/test_history_formats.sh
      $<TARGET_FILE:tallywick-cli> ${PROJECT_SOURCE_DIR}/tests/data/formats)
  set_tests_properties(history_formats PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" TIMEOUT 300)
endif()
# The same bytes under hostile git settings; odd input answered.
if(UNIX AND TALLYWICK_GIT AND TALLYWICK_BASH AND Python3_Interpreter_FOUND)
  add_test(NAME git_settings
    COMMAND ${TALLYWICK_BASH} ${PROJECT_SOURCE_DIR}/tests/history/test_git_settings.sh
      $<TARGET_FILE:tallywick-cli> ${PROJECT_SOURCE_DIR}/bench/gen_history.py)
  set_tests_properties(git_settings PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" TIMEOUT 300)
  add_test(NAME history_faults
    COMMAND ${TALLYWICK_BASH} ${PROJECT_SOURCE_DIR}/tests/history/test_history_faults.sh $<TARGET_FILE:tallywick-cli>)
  set_tests_properties(history_faults PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" TIMEOUT 120)
endif()

# A crafted manifest costs memory in proportion to it.
if(UNIX AND TALLYWICK_BASH AND Python3_Interpreter_FOUND)
  add_test(NAME crafted_manifest
    COMMAND ${TALLYWICK_BASH} ${PROJECT_SOURCE_DIR}/tests/cli/test_crafted_manifest.sh $<TARGET_FILE:tallywick-cli>)
  set_tests_properties(crafted_manifest PROPERTIES ENVIRONMENT "LANG=C.UTF-8;LC_ALL=C.UTF-8" TIMEOUT 120)
endif()
