# The remote console's datagram, address and getinfo readings, built into the target itself (the
# rest of their library is not part of the fuzz build), so coverage comes from them too.
morvane_fuzz_target(fuzz_rcon Qt6::Core)
target_sources(fuzz_rcon PRIVATE ${PROJECT_SOURCE_DIR}/src/server/RconPacket.cpp
               ${PROJECT_SOURCE_DIR}/src/server/RconAddress.cpp ${PROJECT_SOURCE_DIR}/src/server/GetInfo.cpp)
target_include_directories(fuzz_rcon PRIVATE ${PROJECT_SOURCE_DIR}/src)
