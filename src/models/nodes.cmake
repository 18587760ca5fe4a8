# Server nodes, their inference table and the shared lenient JSON helpers
# (part of the proxy engine library, which the system helper links too).
list(APPEND VEYRA_ENGINE_SOURCES
    models/agent_stats.h
    models/agent_stats.cpp
    models/lenient_json.h
    models/lenient_json.cpp
    models/node_inference.h
    models/node_inference.cpp
    models/server_node.h
    models/server_node.cpp
)
