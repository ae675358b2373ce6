# Runs at install time: writes the systemd service with the path of the kel being installed
# (which the prefix decides only now: --prefix, or the package's /usr) and installs the units.
# Set before: KEL_UNIT_SOURCE_DIR, KEL_UNIT_BUILD_DIR, KEL_UNIT_BINDIR, KEL_UNIT_DESTINATION.
set(program "${CMAKE_INSTALL_PREFIX}/${KEL_UNIT_BINDIR}/kel")
if(IS_ABSOLUTE "${KEL_UNIT_BINDIR}")
  set(program "${KEL_UNIT_BINDIR}/kel")
endif()
# Inside a quoted word of a unit file "\", "\"" and "%" are special.
string(REPLACE "\\" "\\\\" program "${program}")
string(REPLACE "\"" "\\\"" program "${program}")
string(REPLACE "%" "%%" KEL_PROGRAM "${program}")
configure_file("${KEL_UNIT_SOURCE_DIR}/kel-scan.service" "${KEL_UNIT_BUILD_DIR}/kel-scan.service"
  @ONLY)
set(destination "${CMAKE_INSTALL_PREFIX}/${KEL_UNIT_DESTINATION}")
file(INSTALL "${KEL_UNIT_BUILD_DIR}/kel-scan.service" "${KEL_UNIT_SOURCE_DIR}/kel-scan.timer"
  DESTINATION "${destination}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
