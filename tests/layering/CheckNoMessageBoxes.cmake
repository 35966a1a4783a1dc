# Fails when code below the windows raises a message box: menu/, comm/, protocol/ and platform/ return
# what happened, and the forms, start-up and the command line say it. The Ui's own
# implementations (platform/ConsoleUi, platform/RecordingUi.h) define MessageBox, they do not
# call it.
file(GLOB_RECURSE sources "${SOURCE_DIR}/src/menu/*" "${SOURCE_DIR}/src/comm/*" "${SOURCE_DIR}/src/protocol/*" "${SOURCE_DIR}/src/platform/*")
set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines REGEX "[.>]MessageBox[ \t]*\\(")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH relative "${SOURCE_DIR}" "${source}")
    string(STRIP "${line}" line)
    string(APPEND faults "${relative}: ${line}\n")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "A message box below the windows:\n${faults}")
endif()
