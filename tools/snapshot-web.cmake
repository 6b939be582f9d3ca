# Copies the web build that SOURCE (dist/web or dist/web-test) names now into
# DEST, for packing into the host. The link is resolved once, so the copy is
# one whole tree even when a build switches SOURCE to a new one meanwhile
# (tools/web-out.js). The offline worker belongs to the web deployment only:
# service workers never run on the host's scheme, and its address answers
# with the page there.
file(REAL_PATH "${SOURCE}" tree)
if(NOT EXISTS "${tree}/index.html")
  message(FATAL_ERROR "${SOURCE} holds no web build")
endif()
file(REMOVE_RECURSE "${DEST}")
file(COPY "${tree}/" DESTINATION "${DEST}")
file(REMOVE "${DEST}/sw.js")
