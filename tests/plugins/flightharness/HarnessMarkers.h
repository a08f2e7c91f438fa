#pragma once

class KcINIFile;
class KcString;
class KcWorld;
class qiSim;

// What the target display scans of cargo, near the start: a cargo pod of the
// template "cargo_pod" at its "cargo_pod_offset" from the start waypoint,
// holding the cargo type "cargo_pod_cargo", shipped by the faction
// "cargo_pod_faction". Left out when "cargo_pod" is not given; false when a
// key names what cannot be made.
bool PlaceHarnessMarkers(const KcINIFile& settings, const KcString& section, KcWorld& world, const qiSim& waypoint);
