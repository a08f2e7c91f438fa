#!/usr/bin/env python3
"""Writes the seed inputs of lws_fuzz into corpus/lws_fuzz/."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))

HEADER = "LWSC\n1\n\nFirstFrame 0\nLastFrame 60\nFrameStep 1\nFramesPerSecond 30\n\n"


def motion(keys, end_behaviour=1):
    """keys: (x, y, z, heading, frame, linear, tension)"""
    text = "(unnamed)\n  9\n  %d\n" % len(keys)
    for x, y, z, heading, frame, linear, tension in keys:
        text += "  %g %g %g %g 0 0 1 1 1\n" % (x, y, z, heading)
        text += "  %d %d %g 0 0\n" % (frame, linear, tension)
    return text + "EndBehavior %d\n" % end_behaviour


def envelope(keys, end_behaviour=1):
    """keys: (value, frame, linear)"""
    text = "(envelope)\n  1\n  %d\n" % len(keys)
    for value, frame, linear in keys:
        text += "  %g\n  %d %d 0 0 0\n" % (value, frame, linear)
    return text + "EndBehavior %d\n" % end_behaviour


def element(first_line, keys, parent=0, end_behaviour=1):
    text = first_line + "\nShowObject 6 2\nObjectMotion " + motion(keys, end_behaviour)
    if parent:
        text += "ParentObject %d\n" % parent
    return text + "\n"


STILL = [(0, 0, 0, 0, 0, 0, 0)]
MOVING = [(0, 0, 0, 0, 0, 0, 0), (1, 2, 3, 90, 15, 0, 0.5), (4, 0, -1, 180, 30, 1, 0)]


def hierarchy():
    return (HEADER + element("AddNullObject Null", MOVING, end_behaviour=2)
            + element("AddNullObject Child", STILL, parent=1)
            + element("AddNullObject Grandchild", MOVING, parent=2, end_behaviour=0)
            + element("AddNullObject Early", STILL, parent=5)
            + element("AddNullObject Late", STILL))


def dissolving():
    return (HEADER + element("AddNullObject <node class=KcSceneNode>", STILL)
            + "ObjDissolve " + envelope([(0, 0, 0), (1, 10, 1), (0.5, 20, 0)], 0)
            + "PivotPoint 1 2 3\n\n"
            + element("AddNullObject Null", STILL, parent=1))


def light():
    return (HEADER + "AddLight\nLightName Lamp spot\nShowLight 0 7\nLightMotion " + motion(MOVING)
            + "LightColor 255 128 0\nLgtIntensity " + envelope([(1, 0, 0), (0.25, 30, 0)], 2)
            + "LightType 2\nLightFalloff 1\nLightRange 12.5\nConeAngle 30\nEdgeAngle 5\n"
            + "LensFlare 1\nFlareIntensity 0.8\nFlareDissolve 0\nLensFlareFade 6\n"
            + "FlareNominalDistance 4\nLensFlareOptions 33\nFlareStarFilter 12\nFlareDistortFactor 2\n"
            + "FlareRandStreakInt 0.1\nFlareRandStreakDens 0.2\nFlareRandStreakSharp 0.3\n\n"
            + "ShowCamera 1 2\nCameraMotion " + motion(STILL) + "ZoomFactor 3.2\n\n")


def nested():
    return (HEADER + element("AddNullObject <scene name=inner>", STILL)
            + element("AddNullObject <scene name=\"inner\" extra=(1, 2, 3)>", STILL, parent=1)
            + element("AddNullObject Null", STILL, parent=1)
            + element("LoadObject Objects\\Hull Part.lwo", STILL, parent=3)
            + "Plugin ObjReplacementHandler 1 Morph_Gizmo_Render\n  Objects\\Morphed.lwo\n\n")


def commands():
    return (HEADER + element("AddNullObject <anim channel=pulse1>", MOVING)
            + element("AddNullObject <switch Channel=pulse1 Default=0>", STILL, parent=1)
            + element("AddNullObject <detail_switch range=1.5>", STILL)
            + element("AddNullObject <envelope scale=1,2>", STILL)
            + element("AddNullObject <node template=avatars/none>", STILL))


def built():
    # Every node kind the loader builds: models (with motion), named and
    # flared lights, a camera, and command nulls with their arguments.
    return (HEADER + element("AddNullObject <switch channel=pulse1>", STILL)
            + element("LoadObject Objects\\Hull.lwo", MOVING, parent=1)
            + element("AddNullObject <anim channel=\"pulse2?+\">", MOVING, parent=1)
            + element("AddNullObject <detail_switch min=0 max=0.5>", STILL, parent=1)
            + element("AddNullObject <detail_switch min=0.5 max=1>", STILL, parent=1)
            + element("AddNullObject <envelope channel=glow>", STILL, parent=4)
            + "ObjDissolve " + envelope([(0, 0, 0), (1, 10, 1)], 2)
            + element("AddNullObject <node class=KcChannelGeneratorNode input[0]=pulse1 output[0]=hide>", STILL)
            + "AddLight\nLightName <beacon>\nShowLight 0 7\nLightMotion " + motion(MOVING)
            + "ParentObject 1\nLightColor 255 255 255\nLgtIntensity 2\nLightType 2\nLightRange 40\n"
            + "LensFlare 1\nFlareIntensity 1\nLensFlareFade 6\nFlareNominalDistance 4\nLensFlareOptions 255\n"
            + "FlareStarFilter 7\nFlareDistortFactor 2\n\n"
            + "AddLight\nLightName key_spec\nShowLight 0 7\nLightMotion " + motion(STILL)
            + "LightColor 10 20 30\nLgtIntensity 1\nLightType 0\n\n"
            + "ShowCamera 1 2\nCameraMotion " + motion(MOVING) + "ZoomFactor 0\n\n")


def fan():
    # Names itself under another spelling four times over: loads must stop.
    return HEADER + "".join(element("AddNullObject <scene name=./fuzzed>", STILL) for _ in range(4))


def placing():
    # Places the scene beside it many times and itself under other spellings:
    # each scene is read once per avatar, and the nodes multiply up to the
    # loader's bound.
    return (HEADER + "".join(element("AddNullObject <scene name=inner>", STILL) for _ in range(40))
            + "".join(element("AddNullObject <scene name=./fuzzed>", STILL) for _ in range(3))
            + "".join(element("AddNullObject <node class=KcSceneNode>", STILL) for _ in range(20)))


def falling_keys():
    # Motion and envelope keys in falling frame order, some at one frame.
    keys = [(k % 7, 0, k % 5, 0, 400 - k // 2 * 2, k % 2, 0) for k in range(400)]
    return (HEADER + element("AddNullObject Null", keys)
            + "ObjDissolve " + envelope([(k % 3, 300 - k, 0) for k in range(300)]) + "\n")


def deep():
    # A chain of nulls one level deeper than the avatar loader takes.
    levels = 16385
    lines = ["AddNullObject a\nParentObject %d\n" % i for i in range(1, levels - 1)]
    return HEADER + "AddNullObject a\n" + "".join(lines) + "AddNullObject <node class=KcSceneNode>\nParentObject %d\n" % (levels - 1)


def main():
    folder = os.path.join(HERE, "corpus", "lws_fuzz")
    os.makedirs(folder, exist_ok=True)
    for name, content in (("hierarchy.lws", hierarchy()), ("dissolving.lws", dissolving()),
                          ("light.lws", light()), ("nested.lws", nested()), ("commands.lws", commands()), ("built.lws", built()), ("fan.lws", fan()),
                          ("deep.lws", deep()), ("placing.lws", placing()), ("falling_keys.lws", falling_keys())):
        with open(os.path.join(folder, name), "w", newline="\n") as out:
            out.write(content)


if __name__ == "__main__":
    main()
