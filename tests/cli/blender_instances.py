# Blender's Python half of instances_blender_test.sh: imports one glTF file
# into an empty scene and prints what came in:
#   IMPORT finished|cancelled|failed: MESSAGE
#   OBJECTS N       mesh objects
#   MESHES N        distinct meshes among them
#   COPY MESH       for each object named "Copy N": the mesh it shows
#   POINTS x y z    every vertex in world space (Blender's frame), one a line
import sys

import bpy

path = sys.argv[-1]
for thing in list(bpy.data.objects):
    bpy.data.objects.remove(thing)
try:
    result = bpy.ops.import_scene.gltf(filepath=path)
    print('IMPORT %s:' % ('finished' if 'FINISHED' in result else 'cancelled'))
except RuntimeError as error:
    print('IMPORT failed: %s' % str(error).replace('\n', ' '))
meshes = [thing for thing in bpy.data.objects if thing.type == 'MESH']
print('OBJECTS %d' % len(meshes))
print('MESHES %d' % len({thing.data.name for thing in meshes}))
for thing in meshes:
    if thing.name.startswith('Copy '):
        print('COPY %s' % thing.data.name)
for thing in meshes:
    for vertex in thing.data.vertices:
        world = thing.matrix_world @ vertex.co
        print('POINTS %.6f %.6f %.6f' % tuple(world))
