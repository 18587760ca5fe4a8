/*
 * Maps region codes to points on the globe from one fixed table. regionAnchors() builds the list
 * of codes, names and points, isoCoordinates() indexes that list by code, and coordForIso() looks
 * a code up in the index. The list and the index are built on first use and then kept, so a lookup
 * sets off whatever is still to be built and no set-up call is needed.
 */
#include "util/geo_helpers.h"

namespace GeoHelpers {

const std::vector<RegionAnchor> &regionAnchors()
{
    // The lambda runs once, on the first call, even if several threads arrive together; later
    // calls return the same vector, so references to it hold until the program exits.
    static const std::vector<RegionAnchor> anchors = [] {
        // Plain C strings and doubles allow the rows to be constexpr; the QStrings are made when
        // the table is filled.
        struct Row
        {
            const char *iso;
            const char *name;
            double lat;
            double lon;
        };
        // Latitude comes before longitude, in degrees, with south and west negative: Sao Paulo is
        // -23.5, -46.6. Both are doubles, so a swapped pair still compiles and misplaces the
        // region. Where a country has several rows, one carries the bare code and the others a
        // suffix, as "US" for Los Angeles and "US-NY" for New York.
        static constexpr Row rows[] = {
            {"CN", "China", 35.0, 105.0},        {"JP", "Japan", 36.0, 140.0},
            {"HK", "Hong Kong", 22.3, 114.2},    {"MO", "Macau", 22.2, 113.5},
            {"TW", "Taiwan", 25.0, 121.5},       {"KR", "Korea", 37.5, 127.0},
            {"SG", "Singapore", 1.35, 103.8},    {"MY", "Malaysia", 3.1, 101.7},
            {"TH", "Thailand", 13.8, 100.5},     {"VN", "Vietnam", 21.0, 105.8},
            {"PH", "Philippines", 14.6, 121.0},  {"ID", "Indonesia", -6.2, 106.8},
            {"IN", "India", 28.6, 77.2},         {"PK", "Pakistan", 31.5, 74.3},
            {"BD", "Bangladesh", 23.8, 90.4},    {"LK", "Sri Lanka", 6.9, 79.9},
            {"NP", "Nepal", 27.7, 85.3},         {"KH", "Cambodia", 11.6, 104.9},
            {"LA", "Laos", 17.9, 102.6},         {"MM", "Myanmar", 16.8, 96.2},
            {"MN", "Mongolia", 47.9, 106.9},     {"KZ", "Kazakhstan", 51.2, 71.4},
            {"UZ", "Uzbekistan", 41.3, 69.2},    {"AE", "Dubai", 25.2, 55.3},
            {"SA", "Saudi", 24.7, 46.7},         {"QA", "Qatar", 25.3, 51.5},
            {"KW", "Kuwait", 29.4, 47.9},        {"OM", "Oman", 23.6, 58.4},
            {"IL", "Israel", 32.1, 34.8},        {"TR", "Turkey", 41.0, 29.0},
            {"RU", "Moscow", 55.8, 37.6},        {"GB", "London", 51.5, -0.1},
            {"IE", "Ireland", 53.3, -6.3},       {"FR", "France", 48.9, 2.3},
            {"DE", "Germany", 50.0, 8.7},        {"NL", "Netherlands", 52.4, 4.9},
            {"BE", "Belgium", 50.8, 4.4},        {"LU", "Luxembourg", 49.6, 6.1},
            {"CH", "Switzerland", 47.4, 8.5},    {"AT", "Austria", 48.2, 16.4},
            {"IT", "Italy", 41.9, 12.5},         {"ES", "Spain", 40.4, -3.7},
            {"PT", "Portugal", 38.7, -9.1},      {"SE", "Sweden", 59.3, 18.1},
            {"NO", "Norway", 59.9, 10.8},        {"FI", "Finland", 60.2, 24.9},
            {"DK", "Denmark", 55.7, 12.6},       {"IS", "Iceland", 64.1, -21.9},
            {"PL", "Poland", 52.2, 21.0},        {"CZ", "Czechia", 50.1, 14.4},
            {"HU", "Hungary", 47.5, 19.0},       {"RO", "Romania", 44.4, 26.1},
            {"BG", "Bulgaria", 42.7, 23.3},      {"GR", "Greece", 38.0, 23.7},
            {"HR", "Croatia", 45.8, 16.0},       {"RS", "Serbia", 44.8, 20.5},
            {"UA", "Ukraine", 50.5, 30.5},       {"EE", "Estonia", 59.4, 24.8},
            {"LV", "Latvia", 56.9, 24.1},        {"LT", "Lithuania", 54.7, 25.3},
            {"US", "Los Angeles", 34.0, -118.2}, {"US-NY", "New York", 40.7, -74.0},
            {"US-CHI", "Chicago", 41.9, -87.6},  {"US-SEA", "Seattle", 47.6, -122.3},
            {"US-MIA", "Miami", 25.8, -80.2},    {"CA", "Toronto", 43.7, -79.4},
            {"CA-VAN", "Vancouver", 49.3, -123.1}, {"MX", "Mexico", 19.4, -99.1},
            {"CR", "Costa Rica", 9.9, -84.1},    {"PA", "Panama", 9.0, -79.5},
            {"DO", "Dominican", 18.5, -69.9},    {"PR", "Puerto Rico", 18.4, -66.1},
            {"BR", "Sao Paulo", -23.5, -46.6},   {"BR-RIO", "Rio", -22.9, -43.2},
            {"AR", "Argentina", -34.6, -58.4},   {"CL", "Chile", -33.5, -70.7},
            {"CO", "Colombia", 4.7, -74.1},      {"PE", "Peru", -12.0, -77.0},
            {"EC", "Ecuador", -0.2, -78.5},      {"UY", "Uruguay", -34.9, -56.2},
            {"PY", "Paraguay", -25.3, -57.6},    {"BO", "Bolivia", -16.5, -68.1},
            {"VE", "Venezuela", 10.5, -66.9},    {"AU", "Sydney", -33.9, 151.2},
            {"AU-MEL", "Melbourne", -37.8, 145.0}, {"NZ", "New Zealand", -36.8, 174.8},
            {"ZA", "South Africa", -26.2, 28.0}, {"EG", "Egypt", 30.0, 31.2},
            {"MA", "Morocco", 33.6, -7.6},       {"DZ", "Algeria", 36.8, 3.1},
            {"TN", "Tunisia", 36.8, 10.2},       {"NG", "Nigeria", 6.5, 3.4},
            {"GH", "Ghana", 5.6, -0.2},          {"KE", "Kenya", -1.3, 36.8},
            {"ET", "Ethiopia", 9.0, 38.8},       {"TZ", "Tanzania", -6.8, 39.2},
            {"UG", "Uganda", 0.3, 32.6},         {"XX", "Unknown", 38.0, 80.0},
        };
        std::vector<RegionAnchor> table;
        table.reserve(std::size(rows));
        // fromLatin1 takes each byte as one character, so codes and names in the rows should stay
        // plain ASCII.
        for (const Row &row : rows)
            table.push_back({QString::fromLatin1(row.iso), QString::fromLatin1(row.name), {row.lat, row.lon}});
        return table;
    }();
    return anchors;
}

const QHash<QString, GeoPoint> &isoCoordinates()
{
    // Filling the index calls regionAnchors(), which makes the list exist first whichever function
    // is called first.
    static const QHash<QString, GeoPoint> coordinates = [] {
        QHash<QString, GeoPoint> map;
        // insert() replaces an existing key: if a code were listed twice, the later row would win
        // here while the list kept both.
        for (const RegionAnchor &anchor : regionAnchors())
            map.insert(anchor.iso, anchor.point);
        return map;
    }();
    return coordinates;
}

// The match is exact and case-sensitive, with no step back from a suffixed code to its country:
// "US-NY" gives 40.7, -74.0, while "us" or an empty code gives the "XX" point, 38.0, 80.0.
GeoPoint coordForIso(const QString &iso)
{
    const QHash<QString, GeoPoint> &map = isoCoordinates();
    const auto found = map.constFind(iso);
    // The fallback is dereferenced without a check, so the table must keep its "XX" row.
    return found != map.constEnd() ? *found : *map.constFind(QStringLiteral("XX"));
}

} // namespace GeoHelpers
