# The node map: outlines, camera, vector painter, map view and card.
list(APPEND VEYRA_SOURCES
    components/leaflet_geo_cache.h components/leaflet_geo_cache.cpp
    components/leaflet_map_camera.h components/leaflet_map_camera.cpp
    components/leaflet_vector_painter.h components/leaflet_vector_painter.cpp
    components/leaflet_vector_layer.h components/leaflet_vector_layer.cpp
    components/leaflet_map_view.h components/leaflet_map_view.cpp
    components/leaflet_corner_mask.h components/leaflet_corner_mask.cpp
    components/leaflet_map_card.h components/leaflet_map_card.cpp
)
list(APPEND VEYRA_QML_FILES
    components/LeafletMapCard.qml
)
list(APPEND VEYRA_ASSET_FILES
    ${PROJECT_SOURCE_DIR}/assets/geo/world.geojson
    ${PROJECT_SOURCE_DIR}/assets/geo/china_provinces.geojson
)
