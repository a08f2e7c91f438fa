/*
 * Turns a fixture into the script's arguments: the quoted path, seven numbers in fixed order, the
 * frame style and, only when damaged is 0 or more, the frame to damage.
 */
#include "support/MovieTesting.h"

#include "support/SupportScript.h"

std::string WriteMovie(const std::string& path, const MovieFixture& fixture)
{
    std::string arguments = "'" + path + "'";
    for (uint32_t value : {fixture.width, fixture.height, fixture.frames, fixture.rate_num, fixture.rate_den,
                           fixture.sound_rate, fixture.channels}) {
        arguments += " " + std::to_string(value);
    }
    arguments += fixture.difference ? " diff" : " whole";
    if (fixture.damaged >= 0) {
        arguments += " " + std::to_string(fixture.damaged);
    }
    return RunSupportScript("make_movie.py", arguments);
}
