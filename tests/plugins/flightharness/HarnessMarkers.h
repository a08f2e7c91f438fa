#pragma once

class KcINIFile;
class KcString;
class KcWorld;
class qiSim;

// What the target display shows of places and cargo, near the start: a
// waypoint named "nav_waypoint" at its "nav_waypoint_offset" from the start
// waypoint, and a cargo pod of the template "cargo_pod" at its
// "cargo_pod_offset", holding the cargo type "cargo_pod_cargo", shipped by
// the faction "cargo_pod_faction".
// Either is left out when its first key is not given; false when a key
// names what cannot be made.
bool PlaceHarnessMarkers(const KcINIFile& settings, const KcString& section, KcWorld& world, const qiSim& waypoint);
