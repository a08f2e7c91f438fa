#pragma once

// A fixed object of a star system, named in saved games and script calls by
// its system and its geography index: the index of its record in the
// system's packed file, -1 when it comes from no file. Only the index lives
// here so far.
class qcGeography
{
public:
    short GeographyIndex() const { return m_geography_index; }
    void SetGeographyIndex(short index) { m_geography_index = index; }

private:
    short m_geography_index = -1;
};
