// The 3D view of a result (three.js, orbit controls): its triangles (obj_mesh.js) in the tool's picture's
// colours and light (picture/render.cpp): the palette colour of each corner's tint times
// 0.25 + 0.75 |normal . toward the camera|, the flat normal of each triangle, on the picture's background.
import * as THREE from "three";
import { OrbitControls } from "three/addons/controls/OrbitControls.js";
import { kBackground, kForegroundGrey, kPalette } from "./palette.js";

const kVertexShader = `
attribute float tint;
uniform vec3 palette[${kPalette.length + 1}];
varying vec3 colour;
varying vec3 viewPosition;
void main() {
  vec4 seen = modelViewMatrix * vec4(position, 1.0);
  viewPosition = seen.xyz;
  colour = palette[int(tint + 0.5)];
  gl_Position = projectionMatrix * seen;
}`;

const kFragmentShader = `
varying vec3 colour;
varying vec3 viewPosition;
void main() {
  vec3 normal = normalize(cross(dFdx(viewPosition), dFdy(viewPosition)));
  float light = 0.25 + 0.75 * abs(normal.z);
  gl_FragColor = vec4(min(colour * light, vec3(1.0)), 1.0);
}`;

export class MeshView {
  constructor(canvas) {
    this.canvas = canvas;
    this.renderer = new THREE.WebGLRenderer({ canvas, antialias: true });
    this.renderer.outputColorSpace = THREE.LinearSRGBColorSpace;  // the picture's bytes, as they are
    this.renderer.setClearColor(new THREE.Color().setRGB(...kBackground, THREE.LinearSRGBColorSpace));
    this.scene = new THREE.Scene();
    this.camera = new THREE.PerspectiveCamera(35, 1, 0.01, 100);
    this.controls = new OrbitControls(this.camera, canvas);
    this.controls.addEventListener("change", () => this.draw());
    this.material = new THREE.ShaderMaterial({
      vertexShader: kVertexShader,
      fragmentShader: kFragmentShader,
      side: THREE.DoubleSide,
      uniforms: { palette: { value: [kForegroundGrey, ...kPalette].map((c) => new THREE.Vector3(...c)) } },
    });
    new ResizeObserver(() => this.fit()).observe(canvas.parentElement);
    this.fit();
  }

  // Shows `mesh` (meshOfObj's) alone, seen from above, front and right, the whole of it in sight.
  show(mesh) {
    this.clear();
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute("position", new THREE.BufferAttribute(mesh.positions, 3));
    geometry.setAttribute("tint", new THREE.BufferAttribute(mesh.tints, 1));
    this.shown = new THREE.Mesh(geometry, this.material);
    this.scene.add(this.shown);
    this.frame(mesh.min, mesh.max);
    this.draw();
  }

  clear() {
    if (!this.shown) return;
    this.scene.remove(this.shown);
    this.shown.geometry.dispose();
    this.shown = null;
    this.draw();
  }

  frame(min, max) {
    const centre = new THREE.Vector3().fromArray(min).add(new THREE.Vector3().fromArray(max)).multiplyScalar(0.5);
    const radius = Math.max(new THREE.Vector3().fromArray(max).distanceTo(centre), 1e-6);
    const vertical = THREE.MathUtils.degToRad(this.camera.fov);
    const narrowest = Math.min(vertical, 2 * Math.atan(Math.tan(vertical / 2) * this.camera.aspect));
    const distance = radius / Math.sin(narrowest / 2) * 1.05;
    this.camera.near = distance / 1000;
    this.camera.far = distance * 10;
    this.camera.position.copy(centre).add(new THREE.Vector3(1, 0.9, 1.2).normalize().multiplyScalar(distance));
    this.camera.updateProjectionMatrix();
    this.controls.target.copy(centre);
    this.controls.update();
  }

  fit() {
    const { clientWidth: width, clientHeight: height } = this.canvas.parentElement;
    if (width === 0 || height === 0) return;
    this.renderer.setPixelRatio(window.devicePixelRatio);
    this.renderer.setSize(width, height, false);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
    this.draw();
  }

  draw() {
    this.renderer.render(this.scene, this.camera);
  }
}
