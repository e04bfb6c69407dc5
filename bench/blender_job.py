# The benchmark job done by Blender's Geometry Nodes, to time `quorvane apply`
# against: import the foreground and background OBJ files, put one copy of
# the background on every face centre of the foreground with its +Y along
# the face normal (the heading about it is Blender's own, which costs the
# same), realize the copies, join them to the foreground, and export one
# OBJ file. A measuring aid run by hand; Blender is no dependency of the
# project and nothing runs this in CI. Run it and the tool in turn on the
# same inputs, as bench/compare runs two builds:
#
#   /usr/bin/time -v blender -b --factory-startup --python bench/blender_job.py -- FG.obj BG.obj OUT.obj
#   /usr/bin/time -v build-release/bin/quorvane apply --fg FG.obj --bg BG.obj -o OUT.obj --quiet
#
# Inputs: quorvane-meshgen DIR N writes DIR/targets.obj (N quads) and
# DIR/rock.obj; bench/compare's write_grid and write_cube make the quad grid
# and the seam cube. Blender needs about 0.25 GB plus 0.57 GB per 1,000 rock
# copies. Written for Blender 3.4 (Debian 12's package).
import sys

import bpy


def arguments():
    args = sys.argv[sys.argv.index("--") + 1:] if "--" in sys.argv else []
    if len(args) != 3:
        sys.exit("usage: blender -b --factory-startup --python blender_job.py -- FG.obj BG.obj OUT.obj")
    return args


def import_obj(path):
    bpy.ops.object.select_all(action="DESELECT")
    bpy.ops.wm.obj_import(filepath=path)
    return bpy.context.selected_objects[0]


def copy_tree(background):
    tree = bpy.data.node_groups.new("copy onto faces", "GeometryNodeTree")
    tree.inputs.new("NodeSocketGeometry", "Geometry")
    tree.outputs.new("NodeSocketGeometry", "Geometry")
    nodes, links = tree.nodes, tree.links
    group_in = nodes.new("NodeGroupInput")
    group_out = nodes.new("NodeGroupOutput")

    # The face normal, carried from the faces to the points at their centres.
    normal = nodes.new("GeometryNodeInputNormal")
    capture = nodes.new("GeometryNodeCaptureAttribute")
    capture.data_type = "FLOAT_VECTOR"
    capture.domain = "FACE"
    links.new(group_in.outputs["Geometry"], capture.inputs["Geometry"])
    links.new(normal.outputs["Normal"], capture.inputs["Value"])
    centres = nodes.new("GeometryNodeMeshToPoints")
    centres.mode = "FACES"
    links.new(capture.outputs["Geometry"], centres.inputs["Mesh"])

    align = nodes.new("FunctionNodeAlignEulerToVector")
    align.axis = "Y"
    links.new(capture.outputs["Attribute"], align.inputs["Vector"])

    source = nodes.new("GeometryNodeObjectInfo")
    source.transform_space = "ORIGINAL"
    source.inputs["Object"].default_value = background

    instance = nodes.new("GeometryNodeInstanceOnPoints")
    links.new(centres.outputs["Points"], instance.inputs["Points"])
    links.new(source.outputs["Geometry"], instance.inputs["Instance"])
    links.new(align.outputs["Rotation"], instance.inputs["Rotation"])
    realize = nodes.new("GeometryNodeRealizeInstances")
    links.new(instance.outputs["Instances"], realize.inputs["Geometry"])

    join = nodes.new("GeometryNodeJoinGeometry")
    links.new(group_in.outputs["Geometry"], join.inputs["Geometry"])
    links.new(realize.outputs["Geometry"], join.inputs["Geometry"])
    links.new(join.outputs["Geometry"], group_out.inputs["Geometry"])
    return tree


# Blender 3.4's nodes hand the copies' UVs back as a plain corner attribute,
# which the OBJ exporter skips: turn it into a UV map again.
def uv_as_uv_map(mesh):
    attribute = mesh.attributes.get("UVMap")
    if attribute is None or attribute.data_type != "FLOAT2" or mesh.uv_layers:
        return
    mesh.attributes.active = attribute
    bpy.ops.geometry.attribute_convert(mode="UV_MAP")


def main():
    fg_path, bg_path, out_path = arguments()
    bpy.ops.wm.read_factory_settings(use_empty=True)
    foreground = import_obj(fg_path)
    background = import_obj(bg_path)
    modifier = foreground.modifiers.new("copies", "NODES")
    modifier.node_group = copy_tree(background)
    bpy.ops.object.select_all(action="DESELECT")
    foreground.select_set(True)
    bpy.context.view_layer.objects.active = foreground
    bpy.ops.object.modifier_apply(modifier=modifier.name)
    uv_as_uv_map(foreground.data)
    # No normals: the tool writes none, and Blender spends a fifth of its
    # time on the cube job writing them.
    bpy.ops.wm.obj_export(filepath=out_path, export_selected_objects=True, apply_modifiers=False,
                          export_materials=False, export_normals=False)


main()
