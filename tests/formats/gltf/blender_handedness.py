# The two halves of gltf_blender_test.sh, run by Blender's Python:
#   write-lwo FILE   writes the arrow object (below) as LWO2
#   read-glb FILE    imports a glTF file and prints the arrow's handedness
# The arrow, in LightWave's frame: its base at the origin, its barb 1.5 along
# +X, its mast 1 up +Y, its tip 2 along +Z (two triangles, layer 2), beside a
# target quad far off at x = 20 (layer 1, with UVs for the command). Told
# apart by their distance from the base (1, 1.5 and 2), the three arrow
# points give the sign of det(barb, mast, tip): a reading in a right-handed
# frame that keeps the object's handedness shows what LightWave shows.
import struct
import sys


def chunk(name, body):
    return name + struct.pack('>I', len(body)) + body + (b'\0' if len(body) % 2 else b'')


def s0(text):
    data = text.encode() + b'\0'
    return data + (b'\0' if len(data) % 2 else b'')


def layer(number, name, points, polygons, uvs):
    body = chunk(b'LAYR', struct.pack('>HH3f', number, 0, 0, 0, 0) + s0(name))
    body += chunk(b'PNTS', b''.join(struct.pack('>3f', *p) for p in points))
    if uvs:
        body += chunk(b'VMAP', b'TXUV' + struct.pack('>H', 2) + s0('UV') +
                      b''.join(struct.pack('>H2f', i, *uv) for i, uv in enumerate(uvs)))
    body += chunk(b'POLS', b'FACE' + b''.join(struct.pack('>H', len(p)) + struct.pack('>%dH' % len(p), *p)
                                              for p in polygons))
    body += chunk(b'PTAG', b'SURF' + b''.join(struct.pack('>HH', i, 0) for i in range(len(polygons))))
    return body


def write_lwo(path):
    target = layer(1, 'Target', [(19, 0, -1), (19, 0, 1), (21, 0, 1), (21, 0, -1)], [(0, 1, 2, 3)],
                   [(0, 0), (0, 1), (1, 1), (1, 0)])
    arrow = layer(2, 'Arrow', [(0, 0, 0), (1.5, 0, 0), (0, 1, 0), (0, 0, 2)], [(0, 1, 3), (0, 3, 2)], [])
    body = b'LWO2' + chunk(b'TAGS', s0('Default')) + target + arrow
    with open(path, 'wb') as out:
        out.write(b'FORM' + struct.pack('>I', len(body)) + body)


def handedness(points):
    """The sign of det(barb, mast, tip) of the arrow among `points`, in words."""
    def length(p):
        return sum(c * c for c in p) ** 0.5
    near = [p for p in points if length(p) < 5]
    role = {}
    for p in near:
        for name, want in (('mast', 1.0), ('barb', 1.5), ('tip', 2.0)):
            if abs(length(p) - want) < 1e-4:
                role[name] = p
    if len(role) != 3:
        return 'unknown (arrow points found: %s)' % sorted(role)
    (a, b, c) = (role['barb'], role['mast'], role['tip'])
    det = (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
           a[2] * (b[0] * c[1] - b[1] * c[0]))
    return 'positive' if det > 0 else 'negative'


def read_glb(path):
    import bpy
    bpy.ops.wm.read_factory_settings(use_empty=True)
    bpy.ops.import_scene.gltf(filepath=path)
    points = []
    for obj in bpy.context.scene.objects:
        if obj.type == 'MESH':
            points += [tuple(obj.matrix_world @ v.co) for v in obj.data.vertices]
    print('HANDEDNESS', handedness(points))


def main(args):
    mode, path = args[-2], args[-1]
    if mode == 'write-lwo':
        write_lwo(path)
    elif mode == 'read-glb':
        read_glb(path)
    elif mode == 'read-obj':
        with open(path) as text:
            points = [tuple(float(c) for c in line.split()[1:4]) for line in text if line.startswith('v ')]
        print('HANDEDNESS', handedness(points))


if __name__ == '__main__':
    main(sys.argv)
