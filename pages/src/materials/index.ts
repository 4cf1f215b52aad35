// What other areas use from the material views.
export { default as MaterialHall } from './MaterialHall.vue'
