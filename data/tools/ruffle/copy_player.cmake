# The player's files a page loads, and its licences; not its source maps.
file(GLOB files ${FROM}/*.js ${FROM}/*.wasm ${FROM}/LICENSE* ${FROM}/package.json)
file(MAKE_DIRECTORY ${TO})
file(COPY ${files} DESTINATION ${TO})
