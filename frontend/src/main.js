import { createApp } from 'vue'
import App from './App.vue'
// After App so that the component's rules come first in the stylesheet.
import './style.css'

createApp(App).mount('#app')
